#pragma once

// Seeded, hash-based noise: the same seed gives the same texture on every machine.

#include <cstdint>

namespace hollow::art {

// Uniform value in [0, 1) for an integer lattice point.
double LatticeValue(int32_t x, int32_t y, uint32_t seed);

// Smoothly interpolated lattice noise in [0, 1).
double ValueNoise(double x, double y, uint32_t seed);

// Sum of octaves of ValueNoise, normalised back to about [0, 1).
double Fbm(double x, double y, uint32_t seed, int octaves);

// Distances to the nearest and second-nearest feature point of a jittered grid (cells of size 1);
// f2 - f1 is small along the borders between cells, which reads as cracks.
struct CellDistances {
    double f1;
    double f2;
};
CellDistances Cellular(double x, double y, uint32_t seed);

}  // namespace hollow::art
