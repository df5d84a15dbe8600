#include "FrameRing.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace hollow {

FrameRing::FrameRing()
    : frames_(static_cast<std::size_t>(kCapacityFrames), 0),
      orders_(static_cast<std::size_t>(kCapacityFrames), 0) {}

void FrameRing::Append(const float* stereo, int frames, std::uint16_t order) {
    static_assert(sizeof(std::uint64_t) == 2 * sizeof(float));
    std::int64_t at = written_.load(std::memory_order_relaxed);
    // Release stores below carry the claim to any reader that sees one of them.
    claimed_.store(at + frames, std::memory_order_relaxed);
    std::uint64_t* const words = frames_.data();
    std::uint16_t* const orders = orders_.data();
    for (int i = 0; i < frames; ++i, ++at) {
        const auto slot = static_cast<std::size_t>(at & kMask);
        std::uint64_t word = 0;
        std::memcpy(&word, stereo + 2 * i, sizeof word);
        std::atomic_ref(words[slot]).store(word, std::memory_order_release);
        std::atomic_ref(orders[slot]).store(order, std::memory_order_release);
    }
    written_.store(at, std::memory_order_release);
}

bool FrameRing::Complete(std::int64_t end) const {
    return end <= Written();
}

bool FrameRing::Unclaimed(std::int64_t first) const {
    return first >= claimed_.load(std::memory_order_relaxed) - (kCapacityFrames - kGuardFrames);
}

bool FrameRing::Read(std::int64_t first, int count, float* stereo) const {
    const std::int64_t end = first + count;
    const std::int64_t firstStored = std::max<std::int64_t>(first, 0);
    if (!Complete(end) || !Unclaimed(firstStored)) {
        return false;
    }
    const auto silent = static_cast<std::size_t>(std::min(firstStored, end) - first);
    std::fill_n(stereo, 2 * silent, 0.0f);
    float* out = stereo + 2 * silent;
    std::uint64_t* const words = frames_.data();
    // The stored frames in at most two runs of slots: up to the ring's end, then from its start.
    for (std::int64_t frame = firstStored; frame < end;) {
        const std::int64_t slot = frame & kMask;
        const std::int64_t run = std::min(end - frame, kCapacityFrames - slot);
        for (std::int64_t i = slot; i < slot + run; ++i, out += 2) {
            const std::uint64_t word = std::atomic_ref(words[i]).load(std::memory_order_acquire);
            std::memcpy(out, &word, sizeof word);
        }
        frame += run;
    }
    return Unclaimed(firstStored);
}

bool FrameRing::OrderAt(std::int64_t frame, std::uint16_t* order) const {
    if (frame < 0 || !Complete(frame + 1) || !Unclaimed(frame)) {
        return false;
    }
    *order = std::atomic_ref(orders_[static_cast<std::size_t>(frame & kMask)])
                 .load(std::memory_order_acquire);
    return Unclaimed(frame);
}

}  // namespace hollow
