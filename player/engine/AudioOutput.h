#pragma once

#include <cstdint>
#include <string>

namespace hollow {

// Whatever fills the device's buffer. Called on the output's own thread: it must not block,
// allocate or wait for a lock the user-interface thread may hold for long.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // `frames` frames of interleaved float stereo; the first of them will be heard
    // `latencyFrames` frames from now, as the output measured or, failing that, estimated it.
    virtual void Render(float* stereo, int frames, std::int64_t latencyFrames) = 0;
    // The output noticed by itself that its device or server went away. Same rules as Render.
    virtual void OnOutputLost() {}
};

// One way of getting sound to the speakers: 32-bit float stereo at the asked rate, one Render
// per period on a thread of the output's own.
//
// Open, Close and IsLost talk to the sound server and may take a while: they belong to one
// thread at a time (start-up, then the engine's worker). Lock and Unlock may be called from any
// thread meanwhile; they never wait for the server, only for a Render under way to end.
class AudioOutput {
  public:
    static constexpr int kPeriodFrames = 1024;

    virtual ~AudioOutput() = default;

    // Opens and starts the default device; false with the cause in `reason` when none opens.
    virtual bool Open(int rate, std::string* reason) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Open, but no longer played: the device or its server went away.
    virtual bool IsLost() const = 0;
    // Whether a loss shows only when IsLost is asked (otherwise OnOutputLost tells of it).
    virtual bool NeedsWatching() const = 0;
    // Frames per Render, as the device granted them.
    virtual int PeriodFrames() const = 0;
    // What plays the sound, for diagnostics: "pulseaudio (native)", or SDL's driver name.
    virtual std::string Name() const = 0;

    // Sound is about to begin after a silence, or goes on on a newly opened output. An output may
    // queue nothing after opening until told so, so that the first sound is not heard behind
    // queued silence. Any thread, also while locked; never waits for the device or its server.
    virtual void SoundStarting() {}

    // Keeps Render from running until Unlock.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

}  // namespace hollow
