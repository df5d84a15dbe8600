#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameRing.h"

namespace openmpt {
class module;
}

namespace hollow {

// One module as the audio thread plays it. The audio thread publishes its progress here so the
// user-interface thread can follow it without taking a lock.
struct Voice {
    openmpt::module* module = nullptr;
    std::atomic<std::int64_t> firstFrame{-1};  // frame number of its first rendered frame
    std::atomic<std::int64_t> endFrame{-1};    // one past its last frame, once it has ended
    std::atomic<int> lastOrder{0};             // the order of its last rendered frame
    // Once its module is let go of (MusicMixer::Detach): the frames the module would have
    // rendered next, interleaved stereo, the order each chunk of them was rendered at, and how
    // many frames have been played from them. Touched only where the module would be.
    std::vector<float> ahead;
    std::vector<std::uint16_t> aheadOrders;
    std::size_t aheadPlayed = 0;

    void Rewind() {
        firstFrame.store(-1);
        endFrame.store(-1);
        lastOrder.store(0);
    }
};

// Renders the playing module on the audio thread into the device's buffer and the frame ring.
// One module is started at a time; a module that is replaced or stopped is faded out over a few
// milliseconds so song changes do not click. A replaced module fades under the first frames of
// its successor, so a song change leaves no gap. The control calls (Start, Stop, Uses...) must
// only be made while the audio callback cannot run: with the output device locked, or closed.
class MusicMixer {
  public:
    static constexpr int kFadeFrames = 256;

    explicit MusicMixer(int rate) : rate_(rate) {}

    // Plays `voice` from its module's current position after fading out what sounds now.
    void Start(Voice* voice);
    // Fades `voice` out if it is sounding.
    void Stop(const Voice* voice);
    void StopAll();
    // Lets `voice`, if it is sounding, play on for at most `holdFrames` more frames while its
    // successor is being loaded: the next Start fades it under the new song, and Stop, StopAll or
    // the end of the hold fade it out alone. A slow load therefore costs no silence.
    void Release(const Voice* voice, int holdFrames);
    // Fades out a released voice at once (its successor will not come).
    void StopReleased();
    // Renders now whatever `voice` may still play (a released or fading voice plays a bounded
    // number of frames more) and from then on plays that instead of its module, which the
    // mixer no longer touches: the module can be destroyed at once, before its successor loads,
    // and the two never take memory together. The sound is the same (to a float's last bits
    // where periods split chunks differently). False, and nothing changed, for a voice that
    // plays on without a bound.
    bool Detach(Voice* voice);
    // Forgets the last `frames` frames rendered, which the output replaces, if a change was made
    // within them: the voice playing now started there (it starts again from its beginning, at
    // the first of them), or none plays (sound stopped, or a released voice awaits its
    // successor, which then starts there). What sounded at the first of them is faded out from
    // there. Answers how many frames were taken back: none when the voice playing now was
    // already playing before them, since rendering them again would give the same.
    int TakeBack(int frames);
    // Drops every voice at once; only once the device is closed for good.
    void Forget() {
        playing_ = fading_ = nullptr;
        released_ = false;
        tailFrames_ = 0;
    }
    // Whether the audio thread still reads `voice` or its module.
    bool Uses(const Voice* voice) const { return voice == playing_ || voice == fading_; }
    // Nothing playing any more and no fade under way.
    bool Silent() const;

    // Audio thread: fills `frames` interleaved stereo frames and keeps a copy in the ring.
    void Render(float* stereo, int frames);

    const FrameRing& Ring() const { return ring_; }

  private:
    static constexpr int kChunkFrames = 128;

    void RenderChunk(float* stereo, int frames);
    void AddFading(float* stereo, int frames);
    void AddTail(float* stereo, int frames);
    // The voice's next frames and the order they start at, from its module or rendered ahead.
    int Read(Voice& voice, int frames, float* stereo);
    int CurrentOrder(const Voice& voice) const;

    const int rate_;
    Voice* playing_ = nullptr;
    Voice* fading_ = nullptr;
    int fadedFrames_ = 0;
    bool released_ = false;  // playing_ only holds the place until its successor starts
    int holdLeft_ = 0;       // frames a released voice still plays before it fades alone
    std::uint16_t lastTag_ = 0;
    std::array<float, kChunkFrames * 2> scratch_{};
    // The sound that was taken back from, faded out already, to be mixed under what replaces it.
    std::array<float, kFadeFrames * 2> tail_{};
    int tailFrames_ = 0;
    int tailPlayed_ = 0;
    FrameRing ring_;
};

}  // namespace hollow
