#pragma once

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <string>

namespace hollow {

// Whatever fills the device's buffer. Called on SDL's audio thread: it must not block,
// allocate or wait for a lock the user-interface thread may hold for long.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual void Render(float* stereo, int frames) = 0;
};

// The default output device through SDL's audio subsystem alone: 32-bit float stereo at the
// asked rate, one callback per period. The subsystem is started with the device and shut down
// with it, so that reopening after the sound server went away starts from a fresh connection.
//
// Open, Close and IsLost talk to the sound server and may take a while: they belong to one
// thread at a time (start-up, then the engine's worker). Lock and Unlock may be called from any
// thread meanwhile; they never wait for the server, only for a callback or a device swap to end.
class SdlOutput {
  public:
    static constexpr int kPeriodFrames = 1024;

    explicit SdlOutput(AudioSource& source) : source_(source) {}
    ~SdlOutput() { Close(); }
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens and starts the default device; false with the cause in `reason` when none opens.
    bool Open(int rate, std::string* reason);
    void Close();
    bool IsOpen() const { return device_.load() != 0; }
    // Open, but SDL has stopped feeding it because the device or its server went away.
    bool IsLost() const;
    // Frames per callback, as the device granted them.
    int PeriodFrames() const { return periodFrames_.load(); }

    // Keeps the callback from running, and the device from being swapped, until Unlock.
    void Lock();
    void Unlock();

  private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes);

    AudioSource& source_;
    std::mutex swap_;  // held by Lock and while a device is published or withdrawn
    std::atomic<SDL_AudioDeviceID> device_{0};
    std::atomic<int> periodFrames_{kPeriodFrames};
};

}  // namespace hollow
