#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "UpkeepWorker.h"

namespace hollow {
namespace {

using namespace std::chrono_literals;

// Waits up to two seconds for `done`; a busy machine may be slow, never this slow.
template <typename Done>
bool Eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

TEST(UpkeepWorker, RunsOnceAtStartThenOnlyWhenPoked) {
    std::atomic<int> runs{0};
    std::atomic<bool> farewell{false};
    UpkeepWorker worker;
    worker.Start(
        [&] {
            ++runs;
            return UpkeepWorker::kUntilPoked;
        },
        [&] { farewell = true; });
    ASSERT_TRUE(Eventually([&] { return runs == 1; }));
    // Nothing to do: no rounds at all (a 20 ms rhythm would have made ten by now).
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(runs, 1);
    worker.Poke();
    EXPECT_TRUE(Eventually([&] { return runs == 2; }));
    // A burst of pokes, as from a callback every period, is answered by a round or a few (the
    // pokes may interleave with the rounds), never one round each.
    for (int i = 0; i < 100; ++i) {
        worker.Poke();
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_GE(runs, 3);
    EXPECT_LE(runs, 12);
    // Stopping a worker asleep without a deadline wakes it.
    worker.Stop();
    EXPECT_TRUE(farewell);
    EXPECT_FALSE(worker.Running());
}

TEST(UpkeepWorker, ARoundThatAsksToBeRunAgainIsRunAgainUnpoked) {
    std::atomic<int> runs{0};
    UpkeepWorker worker;
    // A retry pending: again after 10 ms, three times, then nothing more to wait for.
    worker.Start(
        [&] { return ++runs < 4 ? std::chrono::nanoseconds(10ms) : UpkeepWorker::kUntilPoked; });
    EXPECT_TRUE(Eventually([&] { return runs == 4; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs, 4);
}

}  // namespace
}  // namespace hollow
