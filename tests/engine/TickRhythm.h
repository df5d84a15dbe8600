#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

#include "OpenMptEngine.h"
#include "PlaybackTick.h"
#include "PlayerController.h"
#include "RecordingPlayerSink.h"

namespace hollow::testing {

struct TickFigures {
    double longestWorkMs = 0;  // time spent inside one tick's calls
    double longestGapMs = 0;   // from one tick's start to the next
    int ticks = 0;
};

// Ticks like the main window's timer, every 30 ms, for `duration` or until `until` holds, and
// notes how long the ticks took and how evenly they came.
template <typename Until>
TickFigures Tick(PlayerController& controller, OpenMptEngine& engine, RecordingPlayerSink& sink,
                 std::chrono::steady_clock::duration duration, Until until) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    TickFigures figures;
    const auto end = Clock::now() + duration;
    auto due = Clock::now();
    auto lastStart = Clock::time_point{};
    while (Clock::now() < end && !until()) {
        std::this_thread::sleep_until(due);
        const auto start = Clock::now();
        RunPlaybackTick(controller, engine, sink);
        figures.longestWorkMs = std::max(figures.longestWorkMs, ms(Clock::now() - start));
        if (lastStart != Clock::time_point{}) {
            figures.longestGapMs = std::max(figures.longestGapMs, ms(start - lastStart));
        }
        lastStart = start;
        ++figures.ticks;
        due += std::chrono::milliseconds(kTickIntervalMs);
    }
    return figures;
}

inline bool Never() {
    return false;
}

}  // namespace hollow::testing
