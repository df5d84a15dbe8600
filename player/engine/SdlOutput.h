#pragma once

#include <SDL.h>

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
    bool IsOpen() const { return device_ != 0; }
    // Open, but SDL has stopped feeding it because the device or its server went away.
    bool IsLost() const;
    // Frames per callback, as the device granted them.
    int PeriodFrames() const { return periodFrames_; }

    // Keeps the callback from running meanwhile; brief, and a no-op while closed.
    void Lock();
    void Unlock();

  private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes);

    AudioSource& source_;
    SDL_AudioDeviceID device_ = 0;
    int periodFrames_ = kPeriodFrames;
};

}  // namespace hollow
