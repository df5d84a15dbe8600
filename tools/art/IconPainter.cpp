/*
 * Paints the round icon at a requested size in two passes over its pixels. The first pass fills
 * planes for height, glow, coverage and material from noise, the distance to the centre and the
 * angle around it. The second derives a surface normal from the height plane, lights it and
 * colours each pixel by its material. The first pass has to finish before the second starts,
 * because a normal needs the heights of the pixels around it.
 */
#include "IconPainter.h"

#include <algorithm>
#include <cmath>

#include "DetMath.h"
#include "Noise.h"
#include "Plane.h"
#include "Sigil.h"

namespace hollow::art {

QImage PaintIcon(int size) {
    // Lengths below are given for a 256 pixel icon and scaled: at size 16, s is 0.0625 and the
    // ring runs from 5.75 to 6.875 pixels from the centre.
    const double s = size / 256.0;
    const double c = size / 2.0;
    Plane height(size, size);
    Plane glow(size, size);
    std::vector<int> material(size_t(size) * size, 0);  // 0 stone, 1 iron, 2 bronze
    Plane alpha(size, size);
    const double outer = 122.0 * s;
    const double ringIn = 92.0 * s;
    const double ringOut = 110.0 * s;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double dx = px - c;
            const double dy = py - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = DetAtan2(dy, dx);
            // The noise is read along a circle around (3, 3), so the uneven rim closes without a
            // seam where the angle jumps from pi to -pi.
            const double edge =
                outer * (1.0 + 0.035 * (Fbm(DetCos(a) * 2.2 + 3, DetSin(a) * 2.2 + 3, 5, 3) - 0.5));
            alpha.at(x, y) = Clamp01(edge - r + 0.5);
            double hv = 8.0 * std::sqrt(Clamp01((edge - r) / (10.0 * s)));
            hv += 2.0 * (Fbm(px / (20.0 * s), py / (20.0 * s), 6, 4) - 0.5);
            if (r > ringIn - 1.0 && r < ringOut + 1.0) {
                const double t = Clamp01((r - ringIn) / (ringOut - ringIn));
                double ring = 9.0 + 5.0 * std::sqrt(Clamp01(1.0 - (2 * t - 1) * (2 * t - 1)));
                // Bronze rivets around the ring, as on the player's own ring.
                const double mid = (ringIn + ringOut) / 2.0;
                // Eight slots around the ring. The 0.5 puts the rivets halfway between the
                // multiples of 45 degrees, at 22.5, 67.5 and so on; the next line turns the
                // distance to the nearest one into a length along the ring's middle.
                const double slot = a / (2.0 * kPi) * 8.0 + 0.5;
                const double along = (slot - std::nearbyint(slot)) * 2.0 * kPi * mid / 8.0;
                const double rd2 = along * along + (r - mid) * (r - mid);
                const double rivet = 5.0 * s;
                if (rd2 < rivet * rivet) {
                    ring += 3.0 * std::sqrt(1.0 - rd2 / (rivet * rivet));
                    material[size_t(y) * size + x] = 2;
                } else {
                    material[size_t(y) * size + x] = 1;
                }
                hv = std::max(hv, ring);
            } else if (r <= ringIn - 1.0) {
                hv = 2.0 + 1.2 * (Fbm(px / (9.0 * s), py / (9.0 * s), 7, 3) - 0.5);
                const double mark = SigilField(px, py, c, c, 70.0 * s);
                const double carve = SmoothStep(1.2 * s, -1.2 * s, mark);
                hv -= 3.0 * carve;
                // The halo reaches at most 0.6, so the carved lines stand out from it at 1.
                glow.at(x, y) = std::max(carve, 0.6 * DetExp(-std::max(0.0, mark) / (6.0 * s)));
            }
            height.at(x, y) = hv;
        }
    }
    QImage image(size, size, QImage::Format_ARGB32);
    // Light from the upper left and in front, since y grows downwards; the vector is very nearly
    // of length 1.
    const double lx = -0.5, ly = -0.62, lz = 0.6;
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double a = alpha.at(x, y);
            if (a <= 0.0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const double hx = (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * 0.5;
            const double hy = (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * 0.5;
            const double nl = std::sqrt(hx * hx + hy * hy + 1.0);
            const double nx = -hx / nl, ny = -hy / nl, nz = 1.0 / nl;
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            // The viewer looks along z, so light plus (0, 0, 1) gives the half vector that the
            // highlight is measured against.
            const double hl = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
            const double nh = std::max(0.0, (nx * lx + ny * ly + nz * (lz + 1)) / hl);
            const double grain = Fbm((x + 0.5) / (3.0 * s), (y + 0.5) / (3.0 * s), 8, 2) - 0.5;
            double r, g, b;
            const int mat = material[size_t(y) * size + x];
            if (mat == 2) {
                const double k = 0.3 + 0.9 * diffuse;
                const double shine = 0.6 * DetPow(nh, 20.0);
                r = 140 * k + 235 * shine;
                g = 104 * k + 220 * shine;
                b = 62 * k + 190 * shine;
            } else if (mat == 1) {
                const double k = 0.3 + 0.9 * diffuse;
                const double shine = 0.8 * DetPow(nh, 26.0);
                r = 92 * k * (1 + 0.2 * grain) + 235 * shine;
                g = 93 * k * (1 + 0.2 * grain) + 228 * shine;
                b = 99 * k * (1 + 0.2 * grain) + 215 * shine;
            } else {
                const double k = 0.35 + 0.9 * diffuse;
                r = 62 * k * (1 + 0.4 * grain);
                g = 65 * k * (1 + 0.4 * grain);
                b = 70 * k * (1 + 0.4 * grain);
                const double e = glow.at(x, y);
                r = Mix(r, 255, 0.85 * e);
                g = Mix(g, 128, 0.85 * e);
                b = Mix(b, 44, 0.85 * e);
            }
            // Clamps first, as highlights overshoot: bronze facing the half vector has a red of
            // about 295.
            const auto byte = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
            line[x] = qRgba(byte(r), byte(g), byte(b), byte(a * 255.0));
        }
    }
    return image;
}

}  // namespace hollow::art
