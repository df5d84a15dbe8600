/*
 * Fills outlines by the non-zero winding rule, one pixel row at a time. RasterizePath flattens the
 * path into edges, cuts each row with 16 sub-scanlines, sorts where the edges cross them, and
 * hands each filled stretch to AddSpan. That adds its coverage to a row buffer, which is cleared
 * for each row that has edges and copied to the plane at the end.
 */
#include "PathRaster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hollow::art {

namespace {

// Stored with y0 < y1; dir keeps the original direction, 1 for increasing y and -1 for decreasing.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
};

struct Crossing {
    double x;
    int dir;
};

void AddSpan(std::vector<double>& acc, double a, double b, double weight) {
    const double w = static_cast<double>(acc.size());
    a = std::max(a, 0.0);
    b = std::min(b, w);
    if (b <= a) {
        return;
    }
    const int ia = static_cast<int>(std::floor(a));
    const int ib = static_cast<int>(std::floor(b));
    if (ia == ib) {
        acc[ia] += (b - a) * weight;
        return;
    }
    acc[ia] += (ia + 1 - a) * weight;
    for (int i = ia + 1; i < ib; ++i) {
        acc[i] += weight;
    }
    // A span clipped at the right border has ib equal to the width, one past the last pixel.
    if (ib < static_cast<int>(acc.size())) {
        acc[ib] += (b - ib) * weight;
    }
}

}  // namespace

Plane RasterizePath(const QPainterPath& path, int width, int height) {
    std::vector<Edge> edges;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        const int n = static_cast<int>(poly.size());
        for (int i = 0; i < n; ++i) {
            const QPointF p = poly[i];
            const QPointF q = poly[(i + 1) % n];
            // Horizontal edges never cross a sub-scanline, and would divide by zero when the
            // crossing is worked out.
            if (p.y() == q.y()) {
                continue;
            }
            if (p.y() < q.y()) {
                edges.push_back({p.x(), p.y(), q.x(), q.y(), 1});
            } else {
                edges.push_back({q.x(), q.y(), p.x(), p.y(), -1});
            }
        }
    }
    Plane out(width, height);
    constexpr int kSub = 16;
    std::vector<double> acc(width);
    std::vector<const Edge*> rowEdges;
    std::vector<Crossing> crossings;
    for (int y = 0; y < height; ++y) {
        rowEdges.clear();
        for (const Edge& e : edges) {
            if (e.y1 > y && e.y0 < y + 1) {
                rowEdges.push_back(&e);
            }
        }
        if (rowEdges.empty()) {
            continue;
        }
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int s = 0; s < kSub; ++s) {
            const double sy = y + (s + 0.5) / kSub;
            crossings.clear();
            for (const Edge* e : rowEdges) {
                // The half-open range counts a vertex shared by two stacked edges once, not twice.
                if (sy >= e->y0 && sy < e->y1) {
                    const double t = (sy - e->y0) / (e->y1 - e->y0);
                    crossings.push_back({e->x0 + t * (e->x1 - e->x0), e->dir});
                }
            }
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
                return a.x < b.x || (a.x == b.x && a.dir < b.dir);
            });
            int winding = 0;
            double start = 0.0;
            for (const Crossing& c : crossings) {
                const int before = winding;
                winding += c.dir;
                // A span runs from where the winding leaves zero to where it returns, so
                // overlapping outlines of one direction merge into one.
                if (before == 0 && winding != 0) {
                    start = c.x;
                } else if (before != 0 && winding == 0) {
                    AddSpan(acc, start, c.x, 1.0 / kSub);
                }
            }
        }
        for (int x = 0; x < width; ++x) {
            out.at(x, y) = std::min(1.0, acc[x]);
        }
    }
    return out;
}

}  // namespace hollow::art
