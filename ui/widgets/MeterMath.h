#pragma once

#include <cstdint>

// The integer arithmetic behind the meters' pictures, kept apart from painting so it can be
// checked on its own.
namespace vrmath {

// numerator / denominator rounded to the nearest integer, halves to the even neighbour.
// `denominator` must not be 0.
std::int64_t RoundHalfEven(std::int64_t numerator, std::int64_t denominator);

// floor(100 * (value - low) / (high - low)) kept within 0..100; 0 for an empty or inverted range.
int PercentOf(std::int64_t value, std::int64_t low, std::int64_t high);

// Segments lit for a percentage: floor(percent * count / 100).
int LitFromPercent(int percent, int count);

// Segments of `tick` pixels every `tick + gap` pixels that fit in `length` pixels.
int SegmentsAlong(int length, int tick, int gap);

// Zone (0, 1 or 2) of segment `index` (0 at the anchored end) when the first
// floor(percent1 * count / 100) segments form zone 0 and the next floor(percent2 * count / 100)
// zone 1.
int ZoneOf(int index, int count, int percent1, int percent2);

// `value` raised to `low`, then lowered to `high`: with an inverted range `high` wins.
int RaisedThenLowered(int value, int low, int high);

// One channel of a linear ramp: from + (to - from) * step / steps, truncated.
int RampChannel(int from, int to, int step, int steps);

}  // namespace vrmath
