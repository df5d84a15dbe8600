#include "Sigil.h"

#include <algorithm>
#include <cmath>

#include "DetMath.h"

namespace hollow::art {

namespace {

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    const double qx = ax + t * dx - px;
    const double qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

double SigilField(double x, double y, double cx, double cy, double size) {
    const double u = (x - cx) / size;
    const double v = (y - cy) / size;
    const double stroke = 0.11;
    // Ring with a gap at the top.
    const double r = std::sqrt(u * u + v * v);
    double ring = std::fabs(r - 0.82) - stroke;
    if (v < -0.4 && std::fabs(u) < 0.36) {
        ring = std::max(ring, 0.36 - std::fabs(u));
    }
    // Wedge: two horns rising out of the gap and meeting low in the ring.
    const double left = SegmentDistance(u, v, -0.46, -1.12, 0.0, 0.46) - stroke;
    const double right = SegmentDistance(u, v, 0.46, -1.12, 0.0, 0.46) - stroke;
    // A short stem below the ring.
    const double stem = SegmentDistance(u, v, 0.0, 0.9, 0.0, 1.25) - stroke;
    return std::min({ring, left, right, stem}) * size;
}

}  // namespace hollow::art
