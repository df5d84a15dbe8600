/*
 * Turns integer lattice points and a seed into repeatable textures, with no stored tables or
 * state. Hash scrambles a point, LatticeValue scales the result to a fraction, ValueNoise blends
 * the four corners around a position, and Fbm layers ValueNoise at several scales. Cellular takes
 * LatticeValue directly, to place one point in each cell and measure distances to it.
 */
#include "Noise.h"

#include <cmath>

namespace hollow::art {

namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

}  // namespace

double LatticeValue(int32_t x, int32_t y, uint32_t seed) {
    // The shift leaves 24 bits, so even the largest hash gives 16777215/16777216, just under 1.
    return (Hash(x, y, seed) >> 8) * (1.0 / 16777216.0);
}

double ValueNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // Flooring before the cast matters for negatives: -0.25 belongs to cell -1 with fraction 0.75,
    // while a bare cast would pick cell 0.
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    const double tx = Fade(x - fx);
    const double ty = Fade(y - fy);
    const double a = LatticeValue(ix, iy, seed);
    const double b = LatticeValue(ix + 1, iy, seed);
    const double c = LatticeValue(ix, iy + 1, seed);
    const double d = LatticeValue(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Fbm(double x, double y, uint32_t seed, int octaves) {
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x, y, seed + 101u * static_cast<uint32_t>(i));
        total += amplitude;
        amplitude *= 0.5;
        // Rotate a little between octaves so the lattice never lines up.
        const double nx = x * 1.6 + y * 1.2 + 17.3;
        // The factors 1.6 and 1.2 together have length 2, so the frequency doubles as the
        // amplitude halves.
        const double ny = -x * 1.2 + y * 1.6 + 5.7;
        x = nx;
        y = ny;
    }
    return sum / total;
}

CellDistances Cellular(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    double f1 = 1e9;
    double f2 = 1e9;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const double px = ix + dx + LatticeValue(ix + dx, iy + dy, seed);
            // A second seed for the height; with the same one, every point would sit on its cell's
            // diagonal.
            const double py = iy + dy + LatticeValue(ix + dx, iy + dy, seed ^ 0x5bd1e995u);
            const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
    return {f1, f2};
}

}  // namespace hollow::art
