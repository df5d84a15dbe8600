/*
 * Paints the skin picture in two passes over the same pixel grid. The first turns the distance
 * fields of a SkinGeometry into a height field, a material per pixel and three masks for glow and
 * lettering; later shapes replace or build on earlier ones, so their order decides what lies on
 * top. The second derives slopes, cast shadows and occlusion from the finished heights and
 * combines them with a procedural colour for each material. The passes cannot be merged, because
 * lighting one pixel reads the heights of its neighbours.
 */
#include "SkinPainter.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Colour.h"
#include "DetMath.h"
#include "Noise.h"
#include "PathRaster.h"
#include "Sigil.h"
#include "TextPath.h"

namespace hollow::art {

namespace {

// Kept as one byte per pixel in Surface and cast back in PaintSkin. A new value needs its own case
// in the switch there, or its pixels start from black with no highlight.
enum Material { kStone, kIron, kBronze, kFloor, kGlass, kPlaque };

// Heights share the unit of x and y, because slopes and shadows relate one to the other. The
// recess wall, for example, falls from 13 (kPlateTop + 2) to -9.
constexpr double kPlateTop = 11.0;
constexpr double kFloorHeight = -9.0;
constexpr double kLipWidth = 7.0;    // rounded inner lip of the ring
constexpr double kRingWidth = 15.0;  // lip plus the flat outer band
constexpr double kRivetRadius = 3.0;
constexpr int kRivetCount = 16;
constexpr int kTickCount = 96;

// Name plate under the recess.
constexpr double kPlateLeft = 244, kPlateRight = 396, kPlateTopY = 370, kPlateBottom = 388;

// Rounded profile: 0 at t = 0 rising to 1 at t = 1 like the edge of a pebble.
double Round(double t) {
    // Without the clamp the curve would sink again past t = 1, and past t = 2 the root would get a
    // negative number.
    t = Clamp01(t);
    return std::sqrt(1.0 - (1.0 - t) * (1.0 - t));
}

// Half a round bump of the given width centred at c.
double Bump(double v, double c, double halfWidth) {
    // Exactly 0 at halfWidth from c and beyond it, so a bump joins its surroundings without a
    // step.
    const double t = (v - c) / halfWidth;
    return std::sqrt(Clamp01(1.0 - t * t));
}

// Signed distance to a rectangle with rounded corners, negative inside. The box is shrunk by the
// radius, measured, and grown again. At the centre of the name plate (152 by 18, radius 4) qx is
// -72 and qy is -5, which gives -5 - 4 = -9, half the plate's height.
double RoundRect(double px, double py, double l, double t, double r, double b, double radius) {
    const double qx = std::fabs(px - (l + r) / 2) - ((r - l) / 2 - radius);
    const double qy = std::fabs(py - (t + b) / 2) - ((b - t) / 2 - radius);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

// Angle around the recess, stretched so equal steps fall evenly along its oval.
double RingAngle(double px, double py) {
    // Dividing by the half axes turns the oval into a circle before the angle is taken.
    // RivetPlaces uses the same 200 and 140, so rivets and ticks stay in step only if both are
    // changed together.
    return DetAtan2((py - kWellCentreY) / 140.0, (px - kWellCentreX) / 200.0);
}

// Finds the ring's rivets by walking outward from the recess centre until the distance field
// reaches the middle of the flat band, (7 + 15) / 2 = 11. This follows the real rim even where it
// is not an exact oval.
std::vector<std::pair<double, double>> RivetPlaces(const Plane& wellDistance) {
    std::vector<std::pair<double, double>> places;
    for (int i = 0; i < kRivetCount; ++i) {
        // The half step puts the first rivet at 11.25 degrees, so none falls on the horizontal or
        // vertical axis.
        const double a = 2.0 * kPi * (i + 0.5) / kRivetCount;
        const double dx = DetCos(a) * 200.0;
        const double dy = DetSin(a) * 140.0;
        for (double s = 0.5; s < 1.5; s += 0.001) {
            const int x = int(kWellCentreX + dx * s);
            const int y = int(kWellCentreY + dy * s);
            // A ray that leaves the picture before reaching the band yields no rivet, so the
            // result may hold fewer than kRivetCount ring entries.
            if (x < 0 || y < 0 || x >= wellDistance.width || y >= wellDistance.height) {
                break;
            }
            if (wellDistance.at(x, y) >= (kLipWidth + kRingWidth) / 2.0) {
                places.push_back({kWellCentreX + dx * s, kWellCentreY + dy * s});
                break;
            }
        }
    }
    places.push_back({kPlateLeft + 6, (kPlateTopY + kPlateBottom) / 2});
    places.push_back({kPlateRight - 6, (kPlateTopY + kPlateBottom) / 2});
    return places;
}

// Height of the bare rock. The plate rises from 0 at the outline to its full 11 at 12 pixels
// inside; 3 pixels in, Round(0.25) = 0.66 gives about 7.3. The noise layers are then added or
// subtracted on top.
double StoneHeight(double px, double py, double edge) {
    double hs = kPlateTop * Round(edge / 12.0);
    // Rock: broad lumps, ridged mid-scale relief, hammered facets, grit and pits.
    hs += 5.0 * (Fbm(px / 60.0, py / 60.0, 31, 3) - 0.5);
    // Folding the noise about 0.5 turns its middle value into a crest of 1, and squaring narrows
    // that crest to a ridge.
    const double ridge = 1.0 - std::fabs(2.0 * Fbm(px / 20.0, py / 20.0, 36, 3) - 1.0);
    hs += 2.6 * ridge * ridge;
    hs -= 2.2 * Cellular(px / 24.0, py / 24.0, 34).f1;
    hs += 0.9 * (ValueNoise(px / 1.7, py / 1.7, 32) - 0.5);
    hs -= 1.2 * SmoothStep(0.72, 0.82, Fbm(px / 5.0, py / 5.0, 37, 2));
    // A few long fissures that fade in and out.
    const CellDistances cell = Cellular(px / 70.0, py / 70.0, 33);
    const double fade = SmoothStep(0.45, 0.65, Fbm(px / 60.0, py / 60.0, 35, 2));
    // Non-zero only where the two cell distances differ by less than 0.035, which leaves thin
    // lines between cells.
    const double crack = (1.0 - SmoothStep(0.0, 0.035, cell.f2 - cell.f1)) * fade;
    // Cracks vanish within 4 pixels of the outline and reach full depth at 14, so they do not
    // notch the silhouette.
    hs -= 2.8 * crack * SmoothStep(4.0, 14.0, edge);
    return hs;
}

// Result of the first pass. The planes are read by x and y, material by y * width + x; pixels
// outside the plate are skipped and keep their initial values.
struct Surface {
    Plane height;
    std::vector<uint8_t> material;
    Plane ember;  // glow of the carved mark on the crest
    Plane halo;   // its warm light on the stone around it
    Plane inlay;  // dark filling of the letters cut into the name plate
};

// Works on each plate pixel in a fixed order: rock, carved mark, ring or recess, name plate,
// rivets. Moving a step changes which shape covers the others.
Surface BuildSurface(const SkinGeometry& g) {
    const int w = kSkinWidth;
    const int h = kSkinHeight;
    Surface s{Plane(w, h), std::vector<uint8_t>(size_t(w) * h, kStone), Plane(w, h), Plane(w, h),
              Plane(w, h)};
    // Rasterized once for the whole picture and then sampled per pixel. A font that cannot be
    // loaded throws from here and ends PaintSkin as well.
    const Plane nameCover =
        RasterizePath(CentredText(kSerifBoldFont, 9.5, QStringLiteral("VARNOK HOLLOW"),
                                  (kPlateLeft + kPlateRight) / 2, kPlateBottom - 5.0, 1.2),
                      w, h);
    const auto rivets = RivetPlaces(g.wellDistance);

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (!g.plate[i]) {
                continue;
            }
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double edge = g.plateDistance.at(x, y);
            double hv = StoneHeight(px, py, edge);
            int mat = kStone;

            const double mark = SigilField(px, py, 306.0, 38.0, 11.0);
            // The edges run from high to low, so the groove deepens as the field falls: none at
            // 0.8, full at -0.6.
            const double groove = SmoothStep(0.8, -0.6, mark);
            hv -= 2.2 * groove;
            s.ember.at(x, y) = groove;
            // Full light within the mark, fading outside it; at a field value of 3.5 about 37
            // percent is left.
            s.halo.at(x, y) = DetExp(-std::max(0.0, mark) / 3.5);

            const double wd = g.wellDistance.at(x, y);
            // The range reaches one pixel past the ring's width to leave room for the soft outer
            // edge computed below.
            if (wd >= 0.0 && wd < kRingWidth + 1.0) {
                // Iron ring: a rounded lip at the recess and a flat band with engraved ticks.
                double ring = kPlateTop + 2.0;
                if (wd < kLipWidth) {
                    // The lip's crest is at wd = 3.5 and reaches 13 + 4 = 17. The extra 0.5 of
                    // half width keeps its sides from dropping vertically to nothing at the ends.
                    ring += 4.0 * Bump(wd, kLipWidth / 2, kLipWidth / 2 + 0.5);
                } else {
                    ring += 1.6 * Round((kRingWidth - wd) / 2.0);
                    const double a = RingAngle(px, py) / (2.0 * kPi) * kTickCount;
                    // Distance to the nearest tick, with one tick step scaled to 1080 / 96 =
                    // 11.25. The cut is full up to 0.3 and gone at 0.9.
                    const double tick = std::fabs(a - std::nearbyint(a)) * 1080.0 / kTickCount;
                    // Every eighth tick is major, twelve in all. At the seam of the angle -48 and
                    // 48 both pass the test, so the two halves of that tick match.
                    const bool major = (int(std::nearbyint(a)) + kTickCount) % 8 == 0;
                    // This is the gap between lip and tick, not the tick's length: a major tick
                    // runs from 7.5 to 13.5, a minor one from 9.5.
                    const double len = major ? 0.5 : 2.5;
                    if (wd > kLipWidth + len && wd < kRingWidth - 1.5) {
                        ring -= 1.0 * SmoothStep(0.9, 0.3, tick);
                    }
                }
                const double cover = SmoothStep(kRingWidth + 1.0, kRingWidth - 0.5, wd);
                // Taking the maximum lets rock that stands higher than the ring show through
                // instead of being sliced off.
                hv = Mix(hv, std::max(hv, ring), cover);
                if (cover > 0.5) {
                    mat = kIron;
                }
            } else if (wd < 0.0) {
                // The recess: a steep wall down to a flat floor.
                const double wall = SmoothStep(0.0, -5.0, wd);
                hv = Mix(kPlateTop + 2.0, kFloorHeight, wall);
                // Scaled by wall so that the unevenness fades out towards the rim.
                hv += 0.35 * (Fbm(px / 9.0, py / 9.0, 41, 3) - 0.5) * wall;
                mat = wall < 0.5 ? kIron : kFloor;
                // Song list and display: windows of dark glass in thin raised frames, the
                // display's frame drawn over the list's where the two meet.
                for (const Plane* window : {&g.listDistance, &g.screenDistance}) {
                    const double sd = window->at(x, y);
                    if (sd < 3.0) {
                        // The frame covers -1 to 3 with its crest at 1 and returns to floor level
                        // at both ends; further inside, the glass lies 1 below the floor.
                        if (sd >= -1.0) {
                            hv = kFloorHeight + 2.2 * Bump(sd, 1.0, 2.0);
                            mat = kIron;
                        } else {
                            hv = kFloorHeight - 1.0;
                            mat = kGlass;
                        }
                    }
                }
                const double bd = g.buttonDistance.at(x, y);
                // Tested after the windows, so a plaque or its frame replaces a window wherever
                // they overlap.
                if (bd < 2.5) {
                    if (bd >= -1.0) {
                        hv = kFloorHeight + 2.0 * Bump(bd, 0.75, 1.75);
                        mat = kBronze;
                    } else {
                        hv = kFloorHeight - 0.5;
                        mat = kPlaque;
                    }
                }
            }
            // Name plate: bronze, bevelled, with the name cut into it.
            const double pd =
                RoundRect(px, py, kPlateLeft, kPlateTopY, kPlateRight, kPlateBottom, 4);
            if (pd < 0.5) {
                // The bevel climbs from 14 at the edge to 15.5 at 2.5 pixels inside; the letters
                // are then cut 1 deep.
                double plate = kPlateTop + 3.0 + 1.5 * Round(-pd / 2.5);
                plate -= 1.0 * nameCover.at(x, y);
                s.inlay.at(x, y) = nameCover.at(x, y);
                hv = Mix(hv, std::max(hv, plate), Clamp01(0.5 - pd));
                mat = kBronze;
            }
            for (const auto& [rx, ry] : rivets) {
                const double d2 = (px - rx) * (px - rx) + (py - ry) * (py - ry);
                if (d2 < kRivetRadius * kRivetRadius) {
                    // Added to the height already there, so a rivet sits on the ring or the name
                    // plate: 2.4 at its centre, about 2.1 halfway out.
                    hv += 2.4 * std::sqrt(1.0 - d2 / (kRivetRadius * kRivetRadius));
                    mat = kBronze;
                }
            }
            s.height.at(x, y) = hv;
            s.material[i] = uint8_t(mat);
        }
    }
    return s;
}

}  // namespace

// Lights the finished surface and returns it as an RGB picture. Pixels outside the plate get
// exactly kSkinOutside, with no blending along the outline.
RgbImage PaintSkin(const SkinGeometry& g) {
    const int w = kSkinWidth;
    const int h = kSkinHeight;
    const Surface surface = BuildSurface(g);
    const Plane& height = surface.height;
    const Plane blurred = BoxBlur(height, 6, 2);
    // Roughly of unit length; y grows downwards, so a negative ly points up. The viewer looks
    // straight down, and hl is the length of light plus view direction, used to normalise the
    // highlight's half vector.
    const double lx = -0.52, ly = -0.62, lz = 0.59;  // light from the upper left
    const double flat = std::sqrt(lx * lx + ly * ly);
    const double hl = std::sqrt(lx * lx + ly * ly + (lz + 1.0) * (lz + 1.0));

    RgbImage out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (!g.plate[i]) {
                out.at(x, y) = kSkinOutside;
                continue;
            }
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Central differences give the slope. A surface rising by 1 per pixel to the right
            // tilts its normal to the left, towards the light: diffuse becomes about 0.78 against
            // 0.59 on level ground.
            const double hx = (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * 0.5;
            const double hy = (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * 0.5;
            const double nl = std::sqrt(hx * hx + hy * hy + 1.0);
            const double nx = -hx / nl, ny = -hy / nl, nz = 1.0 / nl;
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            const double nh = std::max(0.0, (nx * lx + ny * ly + nz * (lz + 1.0)) / hl);

            // Cast shadow: march towards the light over the height field.
            double shadow = 1.0;
            const double here = height.at(x, y);
            for (int t = 1; t <= 24; ++t) {
                const int sx = int(px + lx / flat * t);
                const int sy = int(py + ly / flat * t);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                    break;
                }
                // The ray climbs lz / flat, about 0.73 per pixel, so it has gained about 17.5 at
                // the last step. Anything above the ray blocks it.
                const double rise = height.at(sx, sy) - (here + t * lz / flat);
                if (rise > 0.0) {
                    // The deepest shadow along the ray wins. An obstacle 1 above the ray leaves
                    // 0.7 of the light, one of 2 or more leaves 0.4.
                    shadow = std::min(shadow, 1.0 - 0.6 * SmoothStep(0.0, 2.0, rise));
                }
            }
            // A pixel lower than its blurred surroundings loses 5 percent per unit, bottoming out
            // at 11 units; one that stands higher is not brightened.
            const double occlusion = std::clamp(1.0 - 0.05 * (blurred.at(x, y) - here), 0.45, 1.0);

            Colour albedo{0, 0, 0};
            double specular = 0.0;
            double shininess = 16.0;
            double ambient = 0.32;
            double gain = 0.95;
            const double grain = Fbm(px / 3.0, py / 3.0, 51, 2) - 0.5;
            switch (Material(surface.material[i])) {
                case kStone: {
                    const double tone = Fbm(px / 70.0, py / 70.0, 52, 3);
                    albedo =
                        Lerp(Colour{64, 67, 72}, Colour{74, 65, 56}, SmoothStep(0.35, 0.7, tone));
                    const double moss = SmoothStep(0.58, 0.75, Fbm(px / 25.0, py / 25.0, 53, 3));
                    albedo = Lerp(albedo, Colour{52, 62, 50}, 0.6 * moss);
                    const double mottle = Fbm(px / 14.0, py / 14.0, 54, 3) - 0.5;
                    albedo = Scale(albedo, 0.95 + 0.5 * grain + 0.25 * mottle);
                    specular = 0.06;
                    break;
                }
                case kIron: {
                    const double wear = Fbm(px / 12.0, py / 12.0, 61, 3);
                    albedo = Lerp(Colour{86, 88, 94}, Colour{104, 90, 72},
                                  0.7 * SmoothStep(0.5, 0.85, wear));
                    albedo = Scale(albedo, 1.0 + 0.18 * grain);
                    specular = 0.75;
                    shininess = 28.0;
                    break;
                }
                case kBronze: {
                    const double wear = Fbm(px / 8.0, py / 8.0, 62, 3);
                    albedo = Lerp(Colour{128, 96, 58}, Colour{84, 92, 74},
                                  0.35 * SmoothStep(0.6, 0.85, wear));
                    albedo = Scale(albedo, 1.0 + 0.2 * grain);
                    specular = 0.6;
                    shininess = 22.0;
                    break;
                }
                case kFloor:
                    albedo = Scale(Colour{24, 25, 29}, 1.0 + 0.25 * grain);
                    ambient = 0.55;
                    gain = 0.5;
                    break;
                case kGlass: {
                    // The nearer window decides the tint, which darkens from 2 to 20 pixels
                    // inside. High ambient and low gain leave the glass almost untouched by slopes
                    // and shadows.
                    const double sd = std::min(g.screenDistance.at(x, y), g.listDistance.at(x, y));
                    albedo =
                        Lerp(Colour{10, 18, 20}, Colour{6, 9, 11}, SmoothStep(-2.0, -20.0, sd));
                    // A faint diagonal sheen, as if the glass caught the light.
                    const double band = DetSin((px + py) / 23.0);
                    // The band is constant along x + y and repeats about every 144.5 units of that
                    // sum; it shows only where the sine exceeds 0.6.
                    albedo = Add(albedo, Scale(Colour{6, 9, 10}, SmoothStep(0.6, 1.0, band)));
                    ambient = 0.9;
                    gain = 0.15;
                    break;
                }
                case kPlaque:
                    albedo = Scale(Colour{22, 22, 25}, 1.0 + 0.2 * grain);
                    ambient = 0.7;
                    gain = 0.35;
                    break;
            }
            // The cast shadow dims only the direct light, while occlusion dims ambient and direct
            // light alike.
            Colour c = Scale(albedo, (ambient + gain * diffuse * shadow) * occlusion);
            const double shine = specular * DetPow(nh, shininess) * shadow;
            c = Add(c, Colour{shine * 235, shine * 228, shine * 215});
            // Laid over the highlight, so the letters stay dark even where the bronze around them
            // shines.
            c = Lerp(c, Colour{20, 16, 12}, 0.85 * surface.inlay.at(x, y));
            // Embers in the carved mark.
            c = Add(c, Scale(Colour{150, 60, 16}, 0.45 * surface.halo.at(x, y)));
            // Comes after shading and glow, so the mark keeps its colour even in shadow.
            c = Lerp(c, Colour{226, 112, 36}, 0.85 * surface.ember.at(x, y));
            // Darken the very edge so the cut outline reads as a crisp silhouette.
            c = Scale(c, 0.55 + 0.45 * SmoothStep(0.0, 2.5, g.plateDistance.at(x, y)));
            out.at(x, y) = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
        }
    }
    return out;
}

}  // namespace hollow::art
