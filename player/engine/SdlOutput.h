#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "AudioOutput.h"

namespace hollow {

struct SdlLibrary;

// The default output device through SDL's audio subsystem alone. The subsystem is started with
// the device and shut down with it, so that reopening after the sound server went away starts
// from a fresh connection. SDL tells nothing of the device's latency, so each period is given
// the figure its driver's buffering makes; and some drivers never report a lost server, so a
// device that stops asking for sound while it should play counts as lost too.
class SdlOutput final : public AudioOutput {
  public:
    explicit SdlOutput(AudioSource& source) : source_(source) {}
    ~SdlOutput() override { Close(); }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool Open(int rate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override { return device_.load() != 0; }
    bool IsLost() const override;
    bool NeedsWatching() const override { return true; }
    std::string Name() const override;

  private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes);

    AudioSource& source_;
    const SdlLibrary* sdl_ = nullptr;  // set by the first Open, before any device is published
    std::atomic<SDL_AudioDeviceID> device_{0};
    std::atomic<std::int64_t> latencyFrames_{0};
    std::atomic<const char*> driver_{nullptr};  // SDL's own constant, valid while it is loaded
    std::atomic<std::int64_t> openedNs_{0};
    std::atomic<std::int64_t> lastCallbackNs_{0};  // 0 until the first callback
};

}  // namespace hollow
