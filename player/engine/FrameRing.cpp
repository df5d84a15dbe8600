#include "FrameRing.h"

#include <atomic>

#include <algorithm>
#include <cstring>

namespace hollow {

FrameRing::FrameRing()
    : samples_(static_cast<std::size_t>(kCapacityFrames) * 2, 0.0f),
      orders_(static_cast<std::size_t>(kCapacityFrames), 0) {}

void FrameRing::Append(const float* stereo, int frames, std::uint16_t order) {
    std::int64_t at = written_.load(std::memory_order_relaxed);
    int done = 0;
    while (done < frames) {
        const auto slot = static_cast<std::size_t>(at & kMask);
        const int run =
            std::min(frames - done, static_cast<int>(kCapacityFrames - static_cast<int>(slot)));
        std::memcpy(&samples_[slot * 2], stereo + static_cast<std::ptrdiff_t>(done) * 2,
                    sizeof(float) * 2 * static_cast<std::size_t>(run));
        std::fill_n(&orders_[slot], run, order);
        done += run;
        at += run;
    }
    written_.store(at, std::memory_order_release);
}

bool FrameRing::Readable(std::int64_t first, std::int64_t end) const {
    const std::int64_t written = Written();
    return end <= written && first >= written - (kCapacityFrames - kGuardFrames);
}

bool FrameRing::Read(std::int64_t first, int count, float* stereo) const {
    const std::int64_t end = first + count;
    if (!Readable(std::max<std::int64_t>(first, 0), end)) {
        return false;
    }
    for (std::int64_t frame = first; frame < end; ++frame) {
        float* out = stereo + (frame - first) * 2;
        if (frame < 0) {
            out[0] = out[1] = 0.0f;
        } else {
            const auto slot = static_cast<std::size_t>(frame & kMask);
            out[0] = samples_[slot * 2];
            out[1] = samples_[slot * 2 + 1];
        }
    }
    // The writer may have lapped us while we copied; then the copy is not trustworthy. The fence
    // keeps the copy's loads from drifting past the second look at the writer's count.
    std::atomic_thread_fence(std::memory_order_acquire);
    return Readable(std::max<std::int64_t>(first, 0), end);
}

bool FrameRing::OrderAt(std::int64_t frame, std::uint16_t* order) const {
    if (frame < 0 || !Readable(frame, frame + 1)) {
        return false;
    }
    *order = orders_[static_cast<std::size_t>(frame & kMask)];
    std::atomic_thread_fence(std::memory_order_acquire);
    return Readable(frame, frame + 1);
}

}  // namespace hollow
