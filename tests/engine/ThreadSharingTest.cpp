// The audio thread and the user-interface thread side by side, as the player runs them: one
// writes a block per audio callback, the other polls what is being heard. Run under
// ThreadSanitizer these also prove the sharing free of data races.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "FrameRing.h"
#include "HeardClock.h"
#include "OutputRate.h"

namespace hollow {
namespace {

constexpr int kPeriod = 1024;  // frames per audio callback
// Both threads keep the player's rhythm (a callback every 23 ms, a poll every 30 ms), sped up
// this much so that the test wraps the ring dozens of times in about a second.
constexpr int kSpeedUp = 100;
constexpr auto kCallbackGap =
    std::chrono::microseconds(1'000'000 * kPeriod / kOutputRate / kSpeedUp);
constexpr auto kPollGap = std::chrono::microseconds(30'000 / kSpeedUp);

// Every frame carries its own number, so a reader can tell which frame each sample came from.
float LeftOf(std::int64_t frame) {
    return static_cast<float>(frame);
}
float RightOf(std::int64_t frame) {
    return -static_cast<float>(frame) - 0.5f;
}
// Five callbacks' worth of frames per order, so an order never changes inside one block.
std::uint16_t OrderOf(std::int64_t frame) {
    return static_cast<std::uint16_t>(frame / (5 * kPeriod));
}

// Runs `work` on its own thread, the way the audio device runs its callback; a failed check on
// the polling side stops and joins it before the test returns.
class AudioThread {
  public:
    template <typename Work>
    explicit AudioThread(Work work) : thread_([this, work] { work(stop_); }) {}
    ~AudioThread() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ThreadSharing, EveryFrameReadFromTheRingIsTheFrameWrittenThere) {
    constexpr int kWraps = 40;
    constexpr std::int64_t kTotal = std::int64_t{kWraps} * FrameRing::kCapacityFrames;
    static_assert(kTotal < (1 << 24), "frame numbers must stay exact as floats");
    FrameRing ring;
    std::atomic<bool> done{false};

    AudioThread audio([&](const std::atomic<bool>& stop) {
        std::vector<float> block(2 * kPeriod);
        for (std::int64_t first = 0; first < kTotal && !stop; first += kPeriod) {
            for (int i = 0; i < kPeriod; ++i) {
                block[2 * static_cast<std::size_t>(i)] = LeftOf(first + i);
                block[2 * static_cast<std::size_t>(i) + 1] = RightOf(first + i);
            }
            // One block never spans two orders here, as in the mixer's own blocks.
            ring.Append(block.data(), kPeriod, OrderOf(first));
            std::this_thread::sleep_for(kCallbackGap);
        }
        done = true;
    });

    // The poll reads what the meters read: a level window behind the heard frame, a spectrum
    // window, and the order; plus a window at the far end of the ring that the writer is about
    // to overwrite, which must be refused rather than torn.
    std::mt19937 random(11);
    std::array<float, 2 * 882> window{};
    int goodReads = 0;
    int refusedNearTail = 0;
    while (!done) {
        const std::int64_t written = ring.Written();
        const std::int64_t heard = written - 768 - static_cast<std::int64_t>(random() % 2048);
        const std::int64_t tail =
            written - FrameRing::kCapacityFrames + static_cast<std::int64_t>(random() % 16384);
        for (const std::int64_t end : {heard, heard - 300, tail}) {
            const int count = end == tail ? 256 : 882;
            const std::int64_t first = end - count;
            if (!ring.Read(first, count, window.data())) {
                refusedNearTail += end == tail;
                continue;
            }
            goodReads += end != tail;
            for (int i = 0; i < count; ++i) {
                const std::int64_t frame = first + i;
                const float left = frame < 0 ? 0.0f : LeftOf(frame);
                const float right = frame < 0 ? 0.0f : RightOf(frame);
                ASSERT_EQ(window[2 * static_cast<std::size_t>(i)], left) << "frame " << frame;
                ASSERT_EQ(window[2 * static_cast<std::size_t>(i) + 1], right) << "frame " << frame;
            }
        }
        std::uint16_t order = 0;
        if (heard >= 0 && ring.OrderAt(heard, &order)) {
            ASSERT_EQ(order, OrderOf(heard)) << "frame " << heard;
        }
        std::this_thread::sleep_for(kPollGap);
    }
    EXPECT_EQ(ring.Written(), kTotal);
    // The near reads are always inside the ring; a poll that never got one tested nothing.
    EXPECT_GT(goodReads, kWraps);
    RecordProperty("refused_near_tail", refusedNearTail);
}

TEST(ThreadSharing, TheHeardFrameFollowsTheCallbacksWithoutTornAnchors) {
    constexpr std::int64_t kLatency = 768;
    constexpr int kPeriods = 2000;
    HeardClock clock(kOutputRate);
    // The fake wall clock: where the last callback happened. Its frames lie exactly on the line
    // frame = ns * rate, so any consistent set of anchors predicts that line; a set mixing the
    // time of one callback with the frame of another would be a whole period off.
    std::atomic<std::int64_t> lastCallbackNs{-1};
    std::atomic<std::int64_t> handedOver{0};

    AudioThread audio([&](const std::atomic<bool>& stop) {
        for (int k = 0; k < kPeriods && !stop; ++k) {
            const std::int64_t first = std::int64_t{k} * kPeriod;
            const std::int64_t ns = first * 1'000'000'000 / kOutputRate;
            clock.OnPeriod(ns, first, kPeriod, kLatency);
            handedOver = first + kPeriod;
            lastCallbackNs = ns;
            std::this_thread::sleep_for(kCallbackGap);
        }
    });

    std::mt19937 random(11);
    std::int64_t previous = 0;
    int polls = 0;
    while (handedOver.load() < std::int64_t{kPeriods} * kPeriod) {
        const std::int64_t since = lastCallbackNs.load();
        if (since >= 0) {
            const std::int64_t now = since + static_cast<std::int64_t>(random() % 23'000'000);
            const std::int64_t heard = clock.HeardFrame(now);
            const std::int64_t expected = now * kOutputRate / 1'000'000'000 - kLatency;
            ASSERT_GE(heard, previous);
            ASSERT_LE(heard, handedOver.load());
            // Truncating nanoseconds to frames and back loses at most a frame each way.
            if (expected > previous) {
                ASSERT_NEAR(heard, expected, 2) << "at " << now << " ns";
            }
            previous = heard;
            ++polls;
        }
        std::this_thread::sleep_for(kPollGap);
    }
    EXPECT_GT(polls, 100);
}

}  // namespace
}  // namespace hollow
