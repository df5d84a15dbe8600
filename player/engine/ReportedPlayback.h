#pragma once

#include <array>
#include <cstdint>

namespace hollow {

// Where a sound server's playback is, from its timing reports. Each report says which frame was
// being heard at a moment of the wall clock; between reports playback moves on at the nominal
// rate. A single report is off by up to the block the server last took (PipeWire's PulseAudio
// layer takes a client's sound in blocks and reports at its own moments, several milliseconds
// either way), so the last few reports are averaged. A report that does not fit those before
// (the stream restarted, sound went missing, the clock was set) starts the average afresh.
class ReportedPlayback {
  public:
    explicit ReportedPlayback(int rate) : rate_(rate) {}

    // The stream stopped or restarted: the reports so far no longer describe it.
    void Reset() { count_ = 0; }
    // At `atUsec` on the wall clock, frame `heardFrame` was being heard.
    void OnReport(std::int64_t atUsec, std::int64_t heardFrame);
    bool Known() const { return count_ > 0; }
    // The frame heard at `atUsec`, by the reports since the last reset. Needs Known().
    std::int64_t HeardAt(std::int64_t atUsec) const;

  private:
    static constexpr int kReports = 4;
    // A report further than this from what those before predict starts afresh: more than the
    // jitter of any report, less than a short dropout (frames at 44.1 kHz: 23 ms).
    static constexpr std::int64_t kMisfitFrames = 1024;

    std::int64_t FramesIn(std::int64_t usec) const;

    int rate_;
    std::int64_t originUsec_ = 0;  // the first report's moment since the reset
    // Per report: the frame heard at originUsec_, by that report alone.
    std::array<std::int64_t, kReports> atOrigin_{};
    int count_ = 0;
    int next_ = 0;
};

}  // namespace hollow
