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
    std::atomic<bool> inSecondRound{false};
    std::atomic<bool> endSecondRound{false};
    std::atomic<bool> farewell{false};
    UpkeepWorker worker;
    worker.Start(
        [&] {
            if (++runs == 2) {
                inSecondRound = true;
                while (!endSecondRound) {
                    std::this_thread::sleep_for(1ms);
                }
            }
            return UpkeepWorker::kUntilPoked;
        },
        [&] { farewell = true; });
    ASSERT_TRUE(Eventually([&] { return runs == 1; }));
    // Nothing to do: no rounds at all (a 20 ms rhythm would have made ten by now).
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(runs, 1);
    worker.Poke();
    ASSERT_TRUE(Eventually([&] { return inSecondRound.load(); }));
    // Pokes while a round runs, as from a callback every period, ask for one more round: what
    // they announce may have come too late for the round under way, but one round sees it all.
    for (int i = 0; i < 10; ++i) {
        worker.Poke();
    }
    endSecondRound = true;
    EXPECT_TRUE(Eventually([&] { return runs == 3; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(runs, 3);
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
