#include "MeterMath.h"

#include <algorithm>

namespace vrmath {

std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    // Work on floor division so the comparison below is the same on both sides of zero.
    if (remainder < 0) {
        quotient -= 1;
        remainder += denominator;
    }
    const std::int64_t twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && (quotient % 2) != 0)) {
        quotient += 1;
    }
    return quotient;
}

int PercentOf(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (high <= low) {
        return 0;
    }
    const std::int64_t offset = std::clamp(value, low, high) - low;
    return static_cast<int>(offset * 100 / (high - low));
}

int LitFromPercent(int percent, int count) {
    return static_cast<int>(static_cast<std::int64_t>(std::clamp(percent, 0, 100)) * count / 100);
}

int SegmentsAlong(int length, int tick, int gap) {
    if (tick <= 0 || length < tick) {
        return 0;
    }
    return (length + std::max(gap, 0)) / (tick + std::max(gap, 0));
}

int ZoneOf(int index, int count, int percent1, int percent2) {
    const int first = LitFromPercent(percent1, count);
    const int second = LitFromPercent(percent2, count);
    if (index < first) {
        return 0;
    }
    if (index < first + second) {
        return 1;
    }
    return 2;
}

int RaisedThenLowered(int value, int low, int high) {
    // Not std::clamp, which needs low <= high.
    return std::min(std::max(value, low), high);
}

int RampChannel(int from, int to, int step, int steps) {
    if (steps <= 0) {
        return to;
    }
    return from + (to - from) * step / steps;
}

}  // namespace vrmath
