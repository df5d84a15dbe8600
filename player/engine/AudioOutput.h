#pragma once

#include <cstdint>
#include <string>

namespace hollow {

// Whatever fills the device's buffer. Called on the output's own thread: it must not block,
// allocate or wait for a lock the user-interface thread may hold for long. The source keeps its
// own state safe from its other callers; the output never locks it.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // `frames` frames of interleaved float stereo; the first of them will be heard
    // `latencyFrames` frames from now, as the output measured or, failing that, estimated it.
    virtual void Render(float* stereo, int frames, std::int64_t latencyFrames) = 0;
    // The output can replace the last `frames` frames rendered, which are queued and not yet
    // heard. Answers how many of them the source takes back (0: keep them all); the next Render
    // starts that many frames earlier, and the output plays what it renders then in their place.
    virtual int TakeBack(int /*frames*/) { return 0; }
    // The output noticed by itself that its device or server went away. Same rules as Render.
    virtual void OnOutputLost() {}
};

// One way of getting sound to the speakers: 32-bit float stereo at the asked rate, rendered on a
// thread of the output's own.
//
// Open, Close and IsLost talk to the sound server and may take a while: they belong to one
// thread at a time (start-up, then the engine's worker).
class AudioOutput {
  public:
    // What the output renders at a time, unless its device asks for other amounts.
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
    // What plays the sound, for diagnostics: "pulseaudio (native)", or SDL's driver name.
    virtual std::string Name() const = 0;

    // What the source renders changed (a song started, after a silence or over another one, or
    // sound stopped), or sound goes on on a newly opened output. An output that queues nothing
    // after opening until told so starts now, so that the first sound is not heard behind queued
    // silence; one that can replace what it queued asks the source to take back what is not
    // heard yet (AudioSource::TakeBack), so that the change is heard at once. Any thread, also
    // while the source's state is locked; never waits for the device, its server or the source.
    virtual void SoundChanged() {}
};

}  // namespace hollow
