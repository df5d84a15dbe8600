#include "SkinGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "DetMath.h"
#include "MainWindowLayout.h"
#include "Noise.h"

namespace hollow::art {

namespace {

struct Pt {
    double x, y;
};

// Distance to a tapering tube along a quadratic curve (radius r0 at a, r1 at c).
double TubeField(Pt p, Pt a, Pt b, Pt c, double r0, double r1) {
    constexpr int kSteps = 48;
    double best = 1e9;
    Pt prev = a;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double u = 1.0 - t;
        const Pt cur{u * u * a.x + 2 * u * t * b.x + t * t * c.x,
                     u * u * a.y + 2 * u * t * b.y + t * t * c.y};
        const double dx = cur.x - prev.x;
        const double dy = cur.y - prev.y;
        const double len2 = dx * dx + dy * dy;
        double s = len2 > 0 ? ((p.x - prev.x) * dx + (p.y - prev.y) * dy) / len2 : 0.0;
        s = Clamp01(s);
        const double qx = prev.x + s * dx - p.x;
        const double qy = prev.y + s * dy - p.y;
        const double along = (i - 1 + s) / kSteps;
        const double radius = Mix(r0, r1, DetPow(along, 0.8));
        best = std::min(best, std::sqrt(qx * qx + qy * qy) - radius);
        prev = cur;
    }
    return best;
}

// Distance-like field of a superellipse with an angular ripple; negative inside.
double BlobField(Pt p, Pt centre, double rx, double ry, double exponent, double ripple,
                 unsigned seed) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r < 1e-9) {
        return -std::min(rx, ry);
    }
    const double rho =
        DetPow(DetPow(std::fabs(dx) / rx, exponent) + DetPow(std::fabs(dy) / ry, exponent),
               1.0 / exponent);
    const double theta = DetAtan2(dy, dx);
    double wobble = 0.0;
    for (int k = 2; k <= 9; ++k) {
        const double phase = 6.2831853 * LatticeValue(k, 3, seed);
        wobble += ripple / k * DetSin(k * theta + phase);
    }
    const double boundary = r / rho * (1.0 + wobble);
    return r - boundary;
}

double PlateField(Pt p) {
    // Main slab.
    double f = BlobField(p, {318, 212}, 238, 176, 2.2, 0.09, 7);
    // Horns: broad at the shoulders, sweeping up to the far edges; the left one the larger.
    f = SmoothMin(f, TubeField(p, {150, 150}, {40, 150}, {3, 26}, 46, 2.0), 26);
    f = SmoothMin(f, TubeField(p, {500, 150}, {600, 170}, {637, 80}, 38, 2.0), 24);
    // Crest: shards of uneven height, leaning away from the middle.
    f = SmoothMin(f, TubeField(p, {304, 66}, {298, 34}, {310, 5}, 30, 2.0), 16);
    f = SmoothMin(f, TubeField(p, {246, 70}, {226, 46}, {196, 24}, 22, 2.0), 12);
    f = SmoothMin(f, TubeField(p, {372, 68}, {392, 44}, {420, 26}, 20, 2.0), 12);
    f = SmoothMin(f, TubeField(p, {430, 82}, {452, 62}, {470, 50}, 14, 2.0), 10);
    f = SmoothMin(f, TubeField(p, {190, 86}, {170, 70}, {150, 64}, 12, 2.0), 10);
    // Trunk and roots spreading over the bottom edge.
    f = SmoothMin(f, TubeField(p, {318, 370}, {322, 430}, {312, 500}, 44, 34), 26);
    f = SmoothMin(f, TubeField(p, {292, 424}, {226, 446}, {160, 494}, 24, 5), 16);
    f = SmoothMin(f, TubeField(p, {346, 424}, {414, 442}, {470, 492}, 22, 5), 16);
    // Weathered edge.
    f += 8.0 * (Fbm(p.x / 42.0, p.y / 42.0, 11, 4) - 0.5);
    f += 2.4 * (Fbm(p.x / 8.0, p.y / 8.0, 12, 2) - 0.5);
    // Chipped: shallow notches where a ridged noise peaks.
    const double chip = 1.0 - std::fabs(2.0 * Fbm(p.x / 16.0, p.y / 16.0, 13, 2) - 1.0);
    f += 2.5 * SmoothStep(0.8, 0.95, chip);
    return f;
}

double WellField(Pt p) {
    return BlobField(p, {kWellCentreX, kWellCentreY}, 200, 140, 2.1, 0.02, 21);
}

double RoundRectField(Pt p, double left, double top, double right, double bottom, double radius) {
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    const double hx = (right - left) / 2 - radius;
    const double hy = (bottom - top) / 2 - radius;
    const double qx = std::fabs(p.x - cx) - hx;
    const double qy = std::fabs(p.y - cy) - hy;
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

// A control as the main window's layout places it.
const layout::ControlPlace& Control(const char* name) {
    for (const layout::ControlPlace& c : layout::kMainWindowControls) {
        if (std::string(c.name) == name) {
            return c;
        }
    }
    throw std::logic_error(std::string("no control ") + name);
}

// Field of a control's rectangle grown by `pad` pixels with rounded corners.
double PaddedControl(Pt p, const char* name, double pad, double radius) {
    const layout::ControlPlace& c = Control(name);
    return RoundRectField(p, c.left - pad, c.top - pad, c.left + c.width + pad,
                          c.top + c.height + pad, radius);
}

struct Box {
    int left, top, right, bottom;
};

// The smallest box around a group of controls.
Box Around(std::initializer_list<const char*> names) {
    Box box{kSkinWidth, kSkinHeight, 0, 0};
    for (const char* name : names) {
        const layout::ControlPlace& c = Control(name);
        box = {std::min(box.left, c.left), std::min(box.top, c.top),
               std::max(box.right, c.left + c.width), std::max(box.bottom, c.top + c.height)};
    }
    return box;
}

// The display behind the song's details and the meters: one window around each group.
double ScreenField(Pt p) {
    static const Box info =
        Around({"lbl_song", "lbl_tracker", "lbl_size", "lbl_format", "lbl_time"});
    static const Box meters = Around({"VrSpectrum1", "leftlevel", "rightlevel", "VrSlider1"});
    const double infoField =
        RoundRectField(p, info.left - 4, info.top - 4, info.right + 4, info.bottom + 4, 6);
    // A little more room above the spectrum's bars and below the slider.
    const double metersField =
        RoundRectField(p, meters.left - 4, meters.top - 6, meters.right + 4, meters.bottom + 5, 6);
    return SmoothMin(infoField, metersField, 5);
}

double ButtonField(Pt p) {
    double f = PaddedControl(p, "lbl_close", 3, 6);
    f = std::min(
        f, SmoothMin(PaddedControl(p, "lbl_info", 3, 6), PaddedControl(p, "lbl_cover", 3, 6), 7));
    return f;
}

double SmoothMax(double a, double b, double k) {
    return -SmoothMin(-a, -b, k);
}

// The song list's window: its left side follows the arc the titles are stacked along, its right
// side stands against the display.
double ListField(Pt p) {
    static const Box titles = Around({"Label1", "Label2", "Label3", "Label4", "Label5", "Label6",
                                      "Label7", "Label8", "Label9", "Label10"});
    const double dx = p.x - 254.0;
    const double dy = p.y - 201.0;
    double f = std::sqrt(dx * dx + dy * dy) - 112.0;
    f = SmoothMax(f, p.x - (titles.right + 2), 6);
    f = SmoothMax(f, p.y - (titles.bottom + 7), 6);
    f = SmoothMax(f, (titles.top - 8) - p.y, 6);
    return f;
}

// Keeps only the part connected to the centre and fills any holes, so the window is one piece.
void KeepOnePiece(std::vector<bool>& inside) {
    const int w = kSkinWidth;
    const int h = kSkinHeight;
    auto flood = [&](std::vector<bool>& seen, int sx, int sy, bool value) {
        std::vector<int> stack{sy * w + sx};
        seen[size_t(sy) * w + sx] = true;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w;
            const int y = i / w;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) {
                    continue;
                }
                const size_t j = size_t(ny[k]) * w + nx[k];
                if (!seen[j] && inside[j] == value) {
                    seen[j] = true;
                    stack.push_back(int(j));
                }
            }
        }
    };
    std::vector<bool> body(inside.size(), false);
    flood(body, int(kWellCentreX), int(kWellCentreY), true);
    inside = body;
    std::vector<bool> outside(inside.size(), false);
    flood(outside, 0, 0, false);
    for (size_t i = 0; i < inside.size(); ++i) {
        inside[i] = !outside[i];
    }
}

Plane FieldPlane(double (*field)(Pt)) {
    Plane out(kSkinWidth, kSkinHeight);
    for (int y = 0; y < kSkinHeight; ++y) {
        for (int x = 0; x < kSkinWidth; ++x) {
            out.at(x, y) = field({x + 0.5, y + 0.5});
        }
    }
    return out;
}

}  // namespace

SkinGeometry BuildSkinGeometry() {
    SkinGeometry g;
    g.plate.assign(size_t(kSkinWidth) * kSkinHeight, false);
    for (int y = 5; y < kSkinHeight; ++y) {
        for (int x = 4; x <= 635; ++x) {
            g.plate[size_t(y) * kSkinWidth + x] = PlateField({x + 0.5, y + 0.5}) < 0.0;
        }
    }
    KeepOnePiece(g.plate);
    // Opening with a small disc: hair-thin tips and whiskers would look like stray pixels.
    Plane outside(kSkinWidth, kSkinHeight);
    for (size_t i = 0; i < g.plate.size(); ++i) {
        outside.values[i] = g.plate[i] ? 0.0 : 1.0;
    }
    const Plane depth = DistanceToSet(outside);
    Plane core(kSkinWidth, kSkinHeight);
    for (size_t i = 0; i < g.plate.size(); ++i) {
        core.values[i] = depth.values[i] > 1.5 ? 1.0 : 0.0;
    }
    const Plane nearCore = DistanceToSet(core);
    for (size_t i = 0; i < g.plate.size(); ++i) {
        g.plate[i] = g.plate[i] && nearCore.values[i] <= 1.5;
    }
    KeepOnePiece(g.plate);
    Plane plateSet(kSkinWidth, kSkinHeight);
    for (size_t i = 0; i < g.plate.size(); ++i) {
        plateSet.values[i] = g.plate[i] ? 0.0 : 1.0;
    }
    g.plateDistance = DistanceToSet(plateSet);
    g.wellDistance = FieldPlane(WellField);
    g.screenDistance = FieldPlane(ScreenField);
    g.buttonDistance = FieldPlane(ButtonField);
    g.listDistance = FieldPlane(ListField);
    return g;
}

}  // namespace hollow::art
