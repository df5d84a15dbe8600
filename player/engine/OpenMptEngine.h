#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HeardClock.h"
#include "MusicMixer.h"
#include "OutputRate.h"
#include "SongTimes.h"
#include "SoundLibrary.h"
#include "Spectrum256.h"
#include "SystemOutput.h"
#include "UpkeepWorker.h"

namespace openmpt {
class module;
}

namespace hollow {

// The player's sound library: libopenmpt decodes, the system's output (PulseAudio natively, SDL
// otherwise) plays on a thread of its own, and every query answers for the frame coming out of
// the speakers now rather than the one rendered last.
// Modules are loaded and destroyed on the calling (user-interface) thread, never on the audio
// thread; one module plays at a time (a freed one plays on, from frames rendered as it is freed,
// while the next loads, and fades under its start). The worker also reopens the output after the
// sound server went away, so the polls the player's tick makes never wait for the server: they
// read atomics, and the calls that change what plays take the engine's lock, which the output's
// thread takes to render, only briefly (a free the longest: it renders the quarter second the
// freed song may still play, under a millisecond). A song that starts replaces what the output
// has queued from the point being heard, where the output can (TakeBack).
class OpenMptEngine : public SoundLibrary, public SongTimes, private AudioSource {
  public:
    OpenMptEngine();
    ~OpenMptEngine() override;
    OpenMptEngine(const OpenMptEngine&) = delete;
    OpenMptEngine& operator=(const OpenMptEngine&) = delete;

    // Opens the default output at the output rate on a thread of its own, at once, and then
    // loads `firstSong` there: a sound server takes tens of milliseconds to answer, and a module
    // as long to load, which the program spends starting its toolkit and building its windows
    // instead. The next Init waits for that thread and answers with the opening; the first
    // MusicLoad of `firstSong` takes the song loaded (another song first: it is given up).
    // Called at most once, before any other call; from Init on the engine has one caller again.
    void StartOutputEarly(std::string firstSong);

    std::uint32_t Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                       std::uintptr_t window) override;
    std::uint32_t Start() override;
    std::uint32_t MusicFree(MusicHandle handle) override;
    MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                          std::uint32_t length, std::uint32_t flags) override;
    std::uint32_t MusicGetLength(MusicHandle handle, std::uint32_t playLength) override;
    std::uint32_t MusicPlay(MusicHandle handle) override;
    std::uint32_t ChannelIsActive(MusicHandle handle) override;
    std::uint32_t ChannelGetLevel(MusicHandle handle) override;
    std::uint32_t ChannelGetPosition(MusicHandle handle) override;
    std::uint32_t ChannelGetData(MusicHandle handle, float* buffer, std::uint32_t flags) override;
    std::uint32_t Free() override;
    std::string LastError() const override { return lastError_; }

    // The output latency the meters are corrected by, in frames (for diagnostics).
    std::int64_t LatencyFrames() const { return clock_.LatencyFrames(); }
    // What plays the sound (for diagnostics): "pulseaudio (native)" or SDL's driver's name.
    std::string OutputName() const { return output_.Name(); }
    // The frame being heard now.
    std::int64_t HeardFrame();

    // SongTimes
    std::int64_t MusicDurationMicroseconds(MusicHandle handle) override;
    std::int64_t MusicHeardMicroseconds(MusicHandle handle) override;

  private:
    struct Song {
        std::unique_ptr<openmpt::module> module;
        Voice voice;
        std::uint32_t orders = 0;
        bool played = false;
    };

    void Render(float* stereo, int frames, std::int64_t latencyFrames) override;
    int TakeBack(int frames) override;
    void OnOutputLost() override { worker_.Poke(); }
    Song* Find(MusicHandle handle);
    bool Audible(const Song& song);
    // Worker: everything that may block, when poked; tells when it must run again unpoked.
    std::chrono::nanoseconds Upkeep();
    // Worker: reopens the output with back-off after it was lost; cheap when all is well. Tells
    // when it must look again.
    std::chrono::nanoseconds KeepOutputAlive();
    // After the output opened again: tells it of the sound that goes on, if any.
    void TellOutputOfSound();
    // Worker: destroys freed songs the audio thread has let go of.
    void DisposeRetired();
    void FadeOutAndWait();
    // Opens the output and starts the worker; Init's answer.
    std::uint32_t Open(std::int32_t device, std::uint32_t freq);
    // Waits for the early opening, if one was started; true when it has answered Init's ask.
    bool TakeEarlyOpening(std::int32_t device, std::uint32_t freq, std::uint32_t* answer);

    int rate_ = kOutputRate;
    bool initialised_ = false;
    std::string lastError_;
    MusicMixer mixer_;
    HeardClock clock_;
    SystemOutput output_;
    Spectrum256 spectrum_;
    std::map<MusicHandle, std::unique_ptr<Song>> songs_;
    // Held while the output's thread renders and while the calls change what it renders.
    std::mutex lock_;
    std::vector<std::unique_ptr<Song>> retired_;  // under lock_
    std::atomic<bool> retiredWaiting_{false};     // spares the worker the lock while none are
    MusicHandle nextHandle_ = 1;
    std::int64_t retryAtNs_ = 0;     // worker only
    std::int64_t retryDelayNs_ = 0;  // worker only
    std::thread earlyOpening_;
    // Written by the early thread, read once it has been joined.
    std::uint32_t earlyAnswer_ = 0;
    std::string earlySong_;
    std::unique_ptr<openmpt::module> earlyModule_;
    UpkeepWorker worker_;  // last, so it stops before anything it touches goes
};

}  // namespace hollow
