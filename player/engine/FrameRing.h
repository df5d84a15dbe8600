#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace hollow {

// What the audio thread has rendered, kept by absolute frame number so the user-interface thread
// can look at the frames being heard right now, which lag the rendering by the output latency.
// One writer (the audio thread) and any number of readers; writing never allocates or locks.
//
// The sharing is a sequence lock over frame numbers, without fences (which ThreadSanitizer cannot
// follow). Before a block overwrites old slots the writer raises `claimed_` to the block's end;
// it stores every sample and order with release order, then publishes `written_`. A reader first
// acquires `written_` (everything below it is complete), copies with acquire loads and then looks
// at `claimed_`: had any load seen a value of a later lap, that lap's claim, stored before it,
// would be visible, and the copy is refused. Frames taken back and written again are told apart
// the same way, by a count of take-backs the reader reads before and after its copy. On x86
// these orders cost nothing over plain moves.
class FrameRing {
  public:
    // About 1.5 s at the output rate: what an output queues, and the meters' windows behind it.
    static constexpr int kCapacityFrames = 1 << 16;

    FrameRing();

    // Audio thread: appends `frames` interleaved stereo frames, all rendered while the song was
    // at order `order`.
    void Append(const float* stereo, int frames, std::uint16_t order);

    // Audio thread: forgets the last `frames` frames appended (no more than were), so that the
    // next Append writes over them with the same frame numbers.
    void TakeBack(std::int64_t frames);

    // Frames appended so far; frame numbers below this are readable (while still in the ring).
    std::int64_t Written() const { return written_.load(std::memory_order_acquire); }

    // Copies frames [first, first + count) as interleaved stereo into `stereo`. Frames before 0
    // read as silence. False when part of the range is not written yet or already overwritten.
    bool Read(std::int64_t first, int count, float* stereo) const;

    // The order tagged on `frame`, or false when that frame is not in the ring.
    bool OrderAt(std::int64_t frame, std::uint16_t* order) const;

  private:
    static constexpr std::int64_t kMask = kCapacityFrames - 1;
    // Readers keep this far from the writer so that a read rarely has to be refused because
    // the block being written caught up with it.
    static constexpr std::int64_t kGuardFrames = 8192;

    // Frames below `end` are complete; frames from `first` on are not claimed for overwriting.
    bool Complete(std::int64_t end) const;
    bool Unclaimed(std::int64_t first) const;
    // Whether frames were taken back since `takeBacks` was read.
    bool Retaken(std::uint64_t takeBacks) const;

    // Mutable because readers load them through std::atomic_ref, which needs a non-const object.
    mutable std::vector<float> samples_;
    mutable std::vector<std::uint16_t> orders_;
    std::atomic<std::int64_t> claimed_{0};
    std::atomic<std::int64_t> written_{0};
    std::atomic<std::uint64_t> takeBacks_{0};
};

}  // namespace hollow
