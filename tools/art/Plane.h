#pragma once

// A grey plane of doubles: heights, coverages and distances while a picture is being composed.

#include <cstddef>
#include <vector>

namespace hollow::art {

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> values;

    Plane() = default;
    Plane(int w, int h, double fill = 0.0) : width(w), height(h), values(size_t(w) * h, fill) {}

    double& at(int x, int y) { return values[size_t(y) * width + x]; }
    double at(int x, int y) const { return values[size_t(y) * width + x]; }

    // Clamped read, so filters need no border cases.
    double clamped(int x, int y) const {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return at(x, y);
    }
};

// Euclidean distance from each pixel to the nearest pixel whose value is >= 0.5 (0 on those).
Plane DistanceToSet(const Plane& set);

// Signed distance to the boundary of a coverage plane: negative inside (value >= 0.5).
Plane SignedDistance(const Plane& coverage);

// Separable box blur, applied `passes` times (three passes approach a Gaussian).
Plane BoxBlur(const Plane& in, int radius, int passes);

}  // namespace hollow::art
