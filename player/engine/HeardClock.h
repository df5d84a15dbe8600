#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace hollow {

// Tells which frame is coming out of the speakers now. Every period the output hands over leaves
// an anchor (when it was handed over, which frames, and how long its first frame waits before it
// is heard, as the output measured or estimated it), and the frame heard at a later moment is
// extrapolated from it. Times are plain nanosecond counts so tests can drive it with a fake clock.
class HeardClock {
  public:
    explicit HeardClock(int rate);

    // Audio thread: at `nowNs` frames [firstFrame, firstFrame + frames) were handed over, the
    // first of them to be heard `latencyFrames` later.
    void OnPeriod(std::int64_t nowNs, std::int64_t firstFrame, int frames,
                  std::int64_t latencyFrames);

    // Audio thread: the frames from `firstFrame` on were taken back, to be handed over again.
    // They will be heard when they would have been, so the anchors hold.
    void OnTakeBack(std::int64_t firstFrame);

    // User-interface thread: the frame being heard at `nowNs`. Never goes back, never passes
    // what was handed over, and stays put while no callbacks come (a lost device).
    std::int64_t HeardFrame(std::int64_t nowNs);

    // The latency the last period came with.
    std::int64_t LatencyFrames() const { return latencyFrames_.load(); }

  private:
    // A late callback whose latency is estimated rather than measured makes its anchor predict
    // too little; the best of the last few predictions filters that out while the device's clock
    // drift stays negligible.
    static constexpr int kAnchors = 4;
    static constexpr std::int64_t kStaleNs = 250'000'000;
    static constexpr std::int64_t kLongestGapNs = 10'000'000'000;
    struct Anchor {
        std::atomic<std::int64_t> ns{0};
        std::atomic<std::int64_t> frame{0};  // heard at `ns`
    };

    const int rate_;
    std::atomic<std::int64_t> latencyFrames_{0};
    // Odd while the audio thread updates the anchors. Every access is sequentially consistent, so
    // a reader that sees the same even number before and after has a consistent set.
    std::atomic<std::uint32_t> sequence_{0};
    std::array<Anchor, kAnchors> anchors_;
    std::atomic<int> anchorCount_{0};
    std::atomic<std::int64_t> handedOver_{0};
    int nextAnchor_ = 0;          // audio thread only
    std::int64_t lastNs_ = 0;     // audio thread only
    std::int64_t lastHeard_ = 0;  // user-interface thread only
};

}  // namespace hollow
