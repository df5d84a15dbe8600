#include "HeardClock.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace hollow {

HeardClock::HeardClock(int rate) : rate_(rate) {}

void HeardClock::OnPeriod(std::int64_t nowNs, std::int64_t firstFrame, int frames,
                          std::int64_t latencyFrames) {
    const std::uint32_t seq = sequence_.load();
    sequence_.store(seq + 1);
    // After a gap (a device that was lost and reopened) the old anchors describe another stream.
    int count = anchorCount_.load();
    if (count > 0 && nowNs - lastNs_ > kStaleNs) {
        count = 0;
        nextAnchor_ = 0;
    }
    lastNs_ = nowNs;
    Anchor& anchor = anchors_[static_cast<std::size_t>(nextAnchor_)];
    anchor.ns.store(nowNs);
    anchor.frame.store(firstFrame - latencyFrames);
    nextAnchor_ = (nextAnchor_ + 1) % kAnchors;
    anchorCount_.store(std::min(count + 1, kAnchors));
    handedOver_.store(firstFrame + frames);
    latencyFrames_.store(latencyFrames);
    sequence_.store(seq + 2);
}

void HeardClock::OnTakeBack(std::int64_t firstFrame) {
    const std::uint32_t seq = sequence_.load();
    sequence_.store(seq + 1);
    handedOver_.store(std::min(handedOver_.load(), firstFrame));
    sequence_.store(seq + 2);
}

std::int64_t HeardClock::HeardFrame(std::int64_t nowNs) {
    std::int64_t best = std::numeric_limits<std::int64_t>::min();
    std::int64_t handedOver = 0;
    for (;;) {
        const std::uint32_t before = sequence_.load();
        if (before & 1u) {
            std::this_thread::yield();  // the audio thread is mid-update: microseconds
            continue;
        }
        const int count = anchorCount_.load();
        best = std::numeric_limits<std::int64_t>::min();
        for (int i = 0; i < count; ++i) {
            const Anchor& anchor = anchors_[static_cast<std::size_t>(i)];
            // Capped so a device that has been gone for days cannot overflow the product; what
            // was handed over caps the answer long before.
            const std::int64_t elapsed =
                std::clamp(nowNs - anchor.ns.load(), -kLongestGapNs, kLongestGapNs);
            const std::int64_t predicted = anchor.frame.load() + elapsed * rate_ / 1'000'000'000;
            best = std::max(best, predicted);
        }
        handedOver = handedOver_.load();
        if (sequence_.load() == before) {
            if (count == 0) {
                return lastHeard_;
            }
            break;
        }
    }
    const std::int64_t heard = std::min(best, handedOver);
    lastHeard_ = std::max(lastHeard_, heard);
    return lastHeard_;
}

}  // namespace hollow
