#include "ReportedPlayback.h"

#include <cstdlib>

namespace hollow {

std::int64_t ReportedPlayback::FramesIn(std::int64_t usec) const {
    return usec * rate_ / 1'000'000;
}

void ReportedPlayback::OnReport(std::int64_t atUsec, std::int64_t heardFrame) {
    if (Known() && std::abs(HeardAt(atUsec) - heardFrame) > kMisfitFrames) {
        Reset();
    }
    if (!Known()) {
        originUsec_ = atUsec;
        next_ = 0;
    }
    atOrigin_[static_cast<std::size_t>(next_)] = heardFrame - FramesIn(atUsec - originUsec_);
    next_ = (next_ + 1) % kReports;
    count_ = count_ < kReports ? count_ + 1 : kReports;
}

std::int64_t ReportedPlayback::HeardAt(std::int64_t atUsec) const {
    std::int64_t sum = 0;
    for (int i = 0; i < count_; ++i) {
        sum += atOrigin_[static_cast<std::size_t>(i)];
    }
    return sum / count_ + FramesIn(atUsec - originUsec_);
}

}  // namespace hollow
