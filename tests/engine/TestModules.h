#pragma once

// Small test songs built on the album's own module writer: one channel, looped 8-bit samples,
// written as XM.

#include <cstdint>
#include <string>
#include <vector>

#include "Module.h"

namespace hollow::testing {

// Middle C (pitch 60), played by a sample whose rate is 8363 Hz, sounds at that rate.
inline constexpr int kMiddleC = 60;

// One period of a sine, `length` samples long, at `amplitude` (1..127), looped.
mod::Sample SineSample(int length, int amplitude);
// A loud square wave with its loop, good for levels that must be far from silence.
mod::Sample SquareSample(int length, int amplitude);

// A one-channel song of `orders` orders (one pattern each) of `rows` rows at speed 1 and `bpm`;
// every row starts `pitch` on instrument 1 at the volume (0..64) given by `rowVolume(order, row)`.
mod::Module CountingSong(int orders, int rows, int bpm, mod::Sample sample, int pitch,
                         int (*rowVolume)(int order, int row));

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace hollow::testing
