#pragma once

#include <atomic>
#include <string>

#include "AudioOutput.h"
#include "PulseOutput.h"
#include "SdlOutput.h"

namespace hollow {

// The output the system offers: a PulseAudio server (or PipeWire's PulseAudio layer) natively
// when one answers, SDL for everything else (ALSA, PipeWire's own protocol, JACK) and whenever
// SDL_AUDIODRIVER names a driver other than PulseAudio's, which a user or a test does on purpose.
// When nothing opens, the reason is SDL's, which has tried every driver it knows.
class SystemOutput final : public AudioOutput {
  public:
    explicit SystemOutput(AudioSource& source) : pulse_(source), sdl_(source) {}
    ~SystemOutput() override { Close(); }
    SystemOutput(const SystemOutput&) = delete;
    SystemOutput& operator=(const SystemOutput&) = delete;

    bool Open(int rate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override { return Active() != nullptr; }
    bool IsLost() const override;
    bool NeedsWatching() const override;
    std::string Name() const override;
    void SoundChanged() override {
        if (AudioOutput* output = active_.load()) {
            output->SoundChanged();
        }
    }

  private:
    const AudioOutput* Active() const { return active_.load(); }

    PulseOutput pulse_;
    SdlOutput sdl_;
    std::atomic<AudioOutput*> active_{nullptr};
};

}  // namespace hollow
