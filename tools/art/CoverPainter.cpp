/*
 * Composes the whole cover one pixel at a time from noise, distance falloffs and a few vector
 * shapes. The trees, the stone and the lettering are first rasterised into coverage planes; the
 * pixel loop then lays colour over colour from back to front: sky, moon, stars, clouds, ridges,
 * stone, trees, fog, lettering, vignette and grain. Each step blends into the colour left by the
 * ones before it, so the order of the steps decides what hides what. Values stay in doubles until
 * the last line of the loop turns them into bytes.
 */
#include "CoverPainter.h"

#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>

#include "Colour.h"
#include "DetMath.h"
#include "Noise.h"
#include "PathRaster.h"
#include "Plane.h"
#include "Sigil.h"
#include "TextPath.h"

namespace hollow::art {

namespace {

// A ridge line: height of the land's top edge at x.
double Ridge(double x, double base, double amplitude, double scale, uint32_t seed, double dip) {
    // y grows downwards, so adding lowers the land. centre runs from -1 at the left edge to 1 at
    // the right. With base 318, amplitude 40, dip 26 and noise at 0.5, the line lies at 318 + 26 =
    // 344 in the middle and at 318 - 24 = 294 at the edges.
    const double centre = (x - kCoverWidth / 2.0) / (kCoverWidth / 2.0);
    const double hollow = dip * (1.0 - SmoothStep(0.0, 0.75, std::fabs(centre)));
    return base - amplitude * (Fbm(x / scale, 0.5, seed, 5) - 0.5) * 2.0 -
           amplitude * 0.6 * centre * centre + hollow;
}

// A bare tree: tapering branches forking from a trunk, as one outline.
void AddBranch(QPainterPath& path, double x, double y, double angle, double length, double width,
               int depth, uint32_t seed) {
    // Draws one tapering piece from (x, y) to (ex, ey), then starts the next ones at its end with
    // the end's width, so the joints match. For both trees here the width stops the recursion
    // before depth does: a trunk of 9 ends its successive pieces at 5.6, 3.5, 2.1, 1.3, 0.8 and
    // 0.5, and 0.5 is below 0.6.
    const double ex = x + DetCos(angle) * length;
    const double ey = y + DetSin(angle) * length;
    const double nx = -DetSin(angle);
    const double ny = DetCos(angle);
    const double endWidth = width * 0.62;
    QPolygonF quad;
    quad << QPointF(x + nx * width / 2, y + ny * width / 2)
         << QPointF(ex + nx * endWidth / 2, ey + ny * endWidth / 2)
         << QPointF(ex - nx * endWidth / 2, ey - ny * endWidth / 2)
         << QPointF(x - nx * width / 2, y - ny * width / 2);
    // Every piece wound the same way, so overlapping pieces add up instead of cancelling.
    double area = 0.0;
    // Shoelace sum, twice the signed area; its sign gives the direction the outline runs in.
    for (int i = 0; i < 4; ++i) {
        const QPointF& p = quad[i];
        const QPointF& q = quad[(i + 1) % 4];
        area += p.x() * q.y() - q.x() * p.y();
    }
    if (area < 0.0) {
        std::reverse(quad.begin(), quad.end());
    }
    quad << quad.front();
    path.addPolygon(quad);
    if (depth == 0 || endWidth < 0.6) {
        return;
    }
    const int forks = 2 + int(LatticeValue(depth, int(seed), 91) * 1.6);
    for (int k = 0; k < forks; ++k) {
        // Siblings get different seeds, so they differ in turn and length: seed 5 passes on 36 and
        // 49.
        const uint32_t s = seed * 7u + uint32_t(k) * 13u + 1u;
        const double spread = (LatticeValue(int(s), depth, 92) - 0.5) * 1.5;
        // Spreads the forks evenly about the parent's direction, two at -0.275 and 0.275 radians,
        // three at -0.55, 0 and 0.55, before the random part is added.
        const double turn = (k - (forks - 1) / 2.0) * 0.55 + spread * 0.5;
        const double scale = 0.62 + 0.25 * LatticeValue(int(s), depth, 93);
        AddBranch(path, ex, ey, angle + turn, length * scale, endWidth, depth - 1, s);
    }
}

}  // namespace

RgbImage PaintCover() {
    const int w = kCoverWidth;
    const int h = kCoverHeight;

    // Vector parts, each rasterised once.
    QPainterPath trees;
    // -kPi / 2 points straight up; the small offsets lean the left tree to the left and the right
    // tree to the right.
    AddBranch(trees, 52.0, 440.0, -kPi / 2 - 0.12, 62.0, 9.0, 6, 5);
    AddBranch(trees, 362.0, 452.0, -kPi / 2 + 0.18, 54.0, 8.0, 6, 9);
    const Plane treeCover = RasterizePath(trees, w, h);

    // The standing stone: leaning a little, its edges chipped.
    QPolygonF stoneOutline;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        // Around the outline: up the left side, over the top, down the right side.
        const double a = kPi * (1.0 - double(i) / steps);
        const double cx = 207.0 + 4.0 * DetSin(a);
        double x = cx + 27.0 * DetCos(a);
        // The two end points are dropped to the foot at 472. The exponent below 1 fills out the
        // shoulders: where the sine is 0.5 the edge rises 41 of the 60 pixels, not 30.
        double y = i == 0 || i == steps ? 472.0 : 360.0 - 60.0 * DetPow(DetSin(a), 0.55);
        if (i > 0 && i < steps) {
            const double chip = Fbm(i * 0.45, 2.0, 89, 3) - 0.5;
            x += 5.0 * chip * DetCos(a);
            y -= 5.0 * chip * DetSin(a);
        }
        if (i == 0 || i == steps) {
            x += (i == 0 ? -4.0 : 4.0);
        }
        stoneOutline << QPointF(x, y);
    }
    stoneOutline << stoneOutline.front();
    QPainterPath stone;
    stone.addPolygon(stoneOutline);
    const Plane stoneCover = RasterizePath(stone, w, h);

    const Plane groupCover = RasterizePath(
        CentredText(kSerifBoldFont, 31.0, QStringLiteral("VARNOK HOLLOW"), w / 2.0, 66.0, 4.0), w,
        h);
    const Plane subCover =
        RasterizePath(CentredText(kSerifFont, 12.0, QStringLiteral("a music disk in ten songs"),
                                  w / 2.0, 90.0, 2.2),
                      w, h);
    const Plane titleCover = RasterizePath(
        CentredText(kSerifBoldFont, 78.0, QStringLiteral("ORV"), w / 2.0, 500.0, 22.0), w, h);
    const Plane titleGlow = BoxBlur(titleCover, 4, 3);
    const Plane groupGlow = BoxBlur(groupCover, 3, 3);

    RgbImage out(w, h);
    const double moonX = 204.0, moonY = 206.0, moonR = 66.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Sky: deep blue-black above, a bruised violet haze towards the hills.
            const double t = py / h;
            Colour c = Lerp(Colour{9, 11, 20}, Colour{44, 36, 54}, SmoothStep(0.05, 0.68, t));
            const double dx = px - moonX;
            const double dy = py - moonY;
            const double dm = std::sqrt(dx * dx + dy * dy);
            c = Add(c, Scale(Colour{70, 78, 86}, DetExp(-std::max(0.0, dm - moonR) / 46.0)));
            if (dm < moonR + 1.0) {
                // Dark seas, small craters and a limb that darkens towards the edge.
                const double seas = SmoothStep(0.45, 0.7, Fbm(px / 48.0, py / 48.0, 73, 4));
                const double craters = Fbm(px / 9.0, py / 9.0, 71, 3);
                // dm may be a little over moonR here, so the clamp keeps the root's argument from
                // going negative.
                const double limb = std::sqrt(Clamp01(1.0 - (dm / moonR) * (dm / moonR)));
                const double shade =
                    (0.8 + 0.2 * limb) * (1.0 - 0.28 * seas) * (0.92 + 0.16 * (craters - 0.5));
                const Colour moon = Scale(Colour{214, 214, 204}, shade);
                // Blends over one pixel at the limb: half at dm = 66, nothing from 66.5 on, which
                // the enclosing test at 67 still covers.
                c = Lerp(c, moon, Clamp01(moonR + 0.5 - dm));
            }
            // A sparse field of faint stars, away from the moon's glare.
            const double starSeed = LatticeValue(x / 3, y / 3, 74);
            // A star takes only the middle pixel of its 3 by 3 cell, so two never touch.
            if (starSeed > 0.9965 && x % 3 == 1 && y % 3 == 1 && dm > moonR * 1.9) {
                const double bright = 60.0 + 120.0 * LatticeValue(x, y, 75);
                // With the edges in falling order SmoothStep runs backwards: 1 up to t = 0.2, 0
                // from 0.6 on.
                c = Add(c, Scale(Colour{1.0, 1.0, 1.1}, bright * SmoothStep(0.6, 0.2, t)));
            }
            // Clouds drifting across the moon.
            const double cloud = Fbm(px / 150.0, py / 26.0, 72, 5);
            const double cloudAmount = SmoothStep(0.48, 0.72, cloud) * SmoothStep(0.75, 0.15, t);
            const double lit = DetExp(-dm / 120.0);
            c = Lerp(c, Lerp(Colour{18, 18, 28}, Colour{88, 88, 102}, lit), 0.85 * cloudAmount);

            // Three ridges, farther ones paler in the mist, with a hollow between them.
            const struct {
                double base, amplitude, scale, dip;
                uint32_t seed;
                Colour colour;
            } ridges[3] = {
                {318, 40, 70, 26, 81, Colour{52, 48, 64}},
                {372, 52, 55, 38, 82, Colour{30, 28, 40}},
                {440, 30, 40, 14, 83, Colour{13, 12, 18}},
            };
            for (int r = 0; r < 3; ++r) {
                const double top = Ridge(px, ridges[r].base, ridges[r].amplitude, ridges[r].scale,
                                         ridges[r].seed, ridges[r].dip);
                // Coverage of this pixel: with the edge at 344.2, the pixel centred at 344.5 gets
                // 0.8 and the one above it gets none.
                const double inside = Clamp01(py - top + 0.5);
                if (inside > 0.0) {
                    const double tex = Fbm(px / 12.0, py / 12.0, 84 + r, 3) - 0.5;
                    const Colour land = Scale(ridges[r].colour, 1.0 + 0.25 * tex);
                    c = Lerp(c, land, inside);
                }
                // Mist lying in the folds just above each ridge line.
                const double mist = Fbm(px / 90.0, py / 14.0, 86 + r, 4);
                // Strongest 12 pixels below the edge and gone 40 pixels away from there, so it
                // also spills over what lies behind the ridge; the next, nearer ridge is then
                // painted over it.
                const double band = SmoothStep(40.0, 0.0, std::fabs(py - (top + 12.0)));
                c = Lerp(c, Colour{96, 96, 112}, 0.32 * band * SmoothStep(0.4, 0.8, mist));
            }

            // The standing stone with its glowing mark, and the trees.
            const double stoneAmount = stoneCover.at(x, y);
            if (stoneAmount > 0.0) {
                const double tex = Fbm(px / 6.0, py / 9.0, 87, 3);
                // Lit faintly from the moon above and left, dark on its right flank.
                const double across = Clamp01((px - 181.0) / 50.0);
                Colour rock = Scale(Colour{30, 30, 38}, 0.75 + 0.5 * tex);
                rock = Scale(rock, 1.25 - 0.6 * across);
                // Looks one pixel left and two up: where the stone does not cover that spot, this
                // pixel is on the upper left edge and catches the moonlight.
                const double rim = 1.0 - stoneCover.clamped(x - 1, y - 2);
                rock =
                    Add(rock, Scale(Colour{90, 94, 110}, 0.6 * rim * SmoothStep(470.0, 320.0, py)));
                c = Lerp(c, rock, stoneAmount);
                const double mark = SigilField(px, py, 207.0, 372.0, 19.0);
                // Low field values count as the mark: full at -0.8 and below, none from 1 up. The
                // halo is added first so that the carved lines are laid over it.
                const double carve = SmoothStep(1.0, -0.8, mark);
                const double halo = DetExp(-std::max(0.0, mark) / 5.0) * 0.55;
                c = Add(c, Scale(Colour{255, 110, 36}, halo * stoneAmount));
                c = Lerp(c, Colour{255, 170, 80}, carve * stoneAmount);
            }
            c = Lerp(c, Colour{6, 6, 9}, treeCover.at(x, y));
            // The mark's warm light falling on the mist and the ground around the stone.
            const double ex = (px - 207.0) / 1.6;
            const double ey = py - 380.0;
            const double warmth = DetExp(-std::sqrt(ex * ex + ey * ey) / 55.0);
            c = Add(c, Scale(Colour{120, 52, 18}, 0.35 * warmth * SmoothStep(300.0, 380.0, py)));

            // Ground fog over the foot of everything.
            const double fog = Fbm(px / 110.0, py / 18.0, 88, 4);
            c = Lerp(c, Colour{70, 70, 84}, 0.45 * SmoothStep(400.0, 470.0, py) * fog);
            // Darken towards the bottom so the title stands out.
            c = Scale(c, 1.0 - 0.55 * SmoothStep(440.0, 529.0, py));

            // Lettering.
            c = Add(c, Scale(Colour{120, 130, 150}, 0.45 * groupGlow.at(x, y)));
            c = Lerp(c, Colour{214, 216, 222}, groupCover.at(x, y));
            c = Lerp(c, Colour{170, 170, 180}, subCover.at(x, y));
            // Thin rules either side of the subtitle.
            const bool ruleSpan = (px > 46.0 && px < 92.0) || (px > 317.0 && px < 363.0);
            if (ruleSpan) {
                // Only the outer ends fade, over 14 pixels; the ends nearest the subtitle, at 92
                // and 317, stop sharply.
                const double fadeEnds = SmoothStep(46.0, 60.0, px) * SmoothStep(363.0, 349.0, px);
                // The rule's centre falls between two pixel rows, so each of them gets 1 - 0.5 /
                // 0.7, about 0.29.
                const double line = Clamp01(1.0 - std::fabs(py - 86.0) / 0.7);
                c = Lerp(c, Colour{150, 150, 162}, 0.8 * line * fadeEnds);
            }
            c = Add(c, Scale(Colour{230, 96, 30}, 0.9 * titleGlow.at(x, y)));
            const double metal = SmoothStep(440.0, 505.0, py);
            c = Lerp(c, Lerp(Colour{236, 228, 214}, Colour{132, 118, 104}, metal),
                     titleCover.at(x, y));

            // Vignette and a little grain.
            const double vx = (px - w / 2.0) / (w / 2.0);
            const double vy = (py - h / 2.0) / (h / 2.0);
            // Starts at a squared distance of 0.5 and takes off the full 32 percent from 1.5 on;
            // the corners come to nearly 2.
            c = Scale(c, 1.0 - 0.32 * SmoothStep(0.5, 1.5, vx * vx + vy * vy));
            const double grain = LatticeValue(x, y, 99) - 0.5;
            c = Add(c, Colour{grain * 5.0, grain * 5.0, grain * 5.0});
            out.at(x, y) = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
        }
    }
    return out;
}

}  // namespace hollow::art
