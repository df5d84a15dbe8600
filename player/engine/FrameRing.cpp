#include "FrameRing.h"

#include <algorithm>
#include <atomic>

namespace hollow {

FrameRing::FrameRing()
    : samples_(static_cast<std::size_t>(kCapacityFrames) * 2, 0.0f),
      orders_(static_cast<std::size_t>(kCapacityFrames), 0) {}

void FrameRing::Append(const float* stereo, int frames, std::uint16_t order) {
    std::int64_t at = written_.load(std::memory_order_relaxed);
    // Release stores below carry the claim to any reader that sees one of them. The claim never
    // goes back: after a take-back, slots up to the old claim hold frames of a later lap.
    claimed_.store(std::max(claimed_.load(std::memory_order_relaxed), at + frames),
                   std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i, ++at) {
        const auto slot = static_cast<std::size_t>(at & kMask);
        std::atomic_ref(samples_[slot * 2]).store(stereo[2 * i], std::memory_order_release);
        std::atomic_ref(samples_[slot * 2 + 1]).store(stereo[2 * i + 1], std::memory_order_release);
        std::atomic_ref(orders_[slot]).store(order, std::memory_order_release);
    }
    written_.store(at, std::memory_order_release);
}

void FrameRing::TakeBack(std::int64_t frames) {
    const std::int64_t end = written_.load(std::memory_order_relaxed);
    const std::int64_t from = end - std::clamp<std::int64_t>(frames, 0, end);
    written_.store(from, std::memory_order_release);
    // Counted after the end moved back, so a reader that reads the new count reads the new end,
    // and before any slot is written again, so a reader whose load sees a rewritten sample sees
    // the count moved on too (the same ordering as the claim above).
    takeBacks_.fetch_add(1, std::memory_order_acq_rel);
}

bool FrameRing::Retaken(std::uint64_t takeBacks) const {
    return takeBacks_.load(std::memory_order_acquire) != takeBacks;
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
    const std::uint64_t takeBacks = takeBacks_.load(std::memory_order_acquire);
    if (!Complete(end) || !Unclaimed(firstStored)) {
        return false;
    }
    for (std::int64_t frame = first; frame < end; ++frame) {
        float* out = stereo + (frame - first) * 2;
        if (frame < 0) {
            out[0] = out[1] = 0.0f;
        } else {
            const auto slot = static_cast<std::size_t>(frame & kMask);
            out[0] = std::atomic_ref(samples_[slot * 2]).load(std::memory_order_acquire);
            out[1] = std::atomic_ref(samples_[slot * 2 + 1]).load(std::memory_order_acquire);
        }
    }
    return Unclaimed(firstStored) && !Retaken(takeBacks);
}

bool FrameRing::OrderAt(std::int64_t frame, std::uint16_t* order) const {
    const std::uint64_t takeBacks = takeBacks_.load(std::memory_order_acquire);
    if (frame < 0 || !Complete(frame + 1) || !Unclaimed(frame)) {
        return false;
    }
    *order = std::atomic_ref(orders_[static_cast<std::size_t>(frame & kMask)])
                 .load(std::memory_order_acquire);
    return Unclaimed(frame) && !Retaken(takeBacks);
}

}  // namespace hollow
