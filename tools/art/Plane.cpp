/*
 * Computes distance fields and blurs for grey planes. DistanceToSet runs Transform1D down the
 * columns and then along the rows of that result, so two one-dimensional passes give the exact
 * two-dimensional distance. SignedDistance calls it for the covered pixels and again for the rest,
 * then joins the two. BoxBlur stands apart and works with a pair of buffers.
 */
#include "Plane.h"

#include <cmath>
#include <limits>

namespace hollow::art {

namespace {

// One-dimensional squared distance transform of a sampled function (lower envelope of parabolas).
void Transform1D(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v,
                 std::vector<double>& z) {
    const int n = static_cast<int>(f.size());
    const double inf = std::numeric_limits<double>::infinity();
    // v[0..k] holds the positions of the parabolas in the envelope, and parabola k is lowest
    // between z[k] and z[k + 1]; hence z needs one entry more than f.
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        if (f[q] == inf) {
            continue;
        }
        // Only the first entry can be infinite, when sample 0 is not in the set; the first finite
        // sample replaces it.
        if (f[v[k]] == inf) {
            v[k] = q;
            continue;
        }
        double s =
            ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        // The new parabola may hide earlier ones. For f = 0, 5, 0 the one at 1 starts at 3, but
        // the one at 2 meets it at -1, so it is dropped and the border with 0 becomes 1. The -inf
        // in z[0] stops the loop.
        while (s <= z[k]) {
            --k;
            s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) {
            ++k;
        }
        const double dq = double(q) - v[k];
        d[q] = f[v[k]] == inf ? inf : dq * dq + f[v[k]];
    }
}

}  // namespace

Plane DistanceToSet(const Plane& set) {
    const double inf = std::numeric_limits<double>::infinity();
    const int w = set.width;
    const int h = set.height;
    Plane out(w, h);
    // v and z serve both passes, so they are sized for the longer side; f and d are resized
    // because Transform1D takes its length from f.
    const int n = w > h ? w : h;
    std::vector<double> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    for (int x = 0; x < w; ++x) {
        f.resize(h);
        d.resize(h);
        for (int y = 0; y < h; ++y) {
            f[y] = set.at(x, y) >= 0.5 ? 0.0 : inf;
        }
        Transform1D(f, d, v, z);
        for (int y = 0; y < h; ++y) {
            // Kept squared, as the row pass adds its own squared offsets; the root comes last.
            out.at(x, y) = d[y];
        }
    }
    f.resize(w);
    d.resize(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            f[x] = out.at(x, y);
        }
        Transform1D(f, d, v, z);
        for (int x = 0; x < w; ++x) {
            out.at(x, y) = std::sqrt(d[x]);
        }
    }
    return out;
}

Plane SignedDistance(const Plane& coverage) {
    Plane outside(coverage.width, coverage.height);
    for (size_t i = 0; i < coverage.values.size(); ++i) {
        outside.values[i] = coverage.values[i] >= 0.5 ? 0.0 : 1.0;
    }
    const Plane toInside = DistanceToSet(coverage);
    const Plane toOutside = DistanceToSet(outside);
    Plane out(coverage.width, coverage.height);
    // Neighbours across a straight edge are 1 apart, so they get -0.5 and 0.5.
    for (size_t i = 0; i < out.values.size(); ++i) {
        // Half a pixel either way puts the zero crossing on the pixel border.
        out.values[i] =
            coverage.values[i] >= 0.5 ? 0.5 - toOutside.values[i] : toInside.values[i] - 0.5;
    }
    return out;
}

Plane BoxBlur(const Plane& in, int radius, int passes) {
    Plane a = in;
    Plane b(in.width, in.height);
    const double norm = 1.0 / (2 * radius + 1);
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                double s = 0.0;
                for (int k = -radius; k <= radius; ++k) {
                    s += a.clamped(x + k, y);
                }
                b.at(x, y) = s * norm;
            }
        }
        // Reads b and writes a, so each pass ends with its result in a.
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                double s = 0.0;
                for (int k = -radius; k <= radius; ++k) {
                    s += b.clamped(x, y + k);
                }
                a.at(x, y) = s * norm;
            }
        }
    }
    return a;
}

}  // namespace hollow::art
