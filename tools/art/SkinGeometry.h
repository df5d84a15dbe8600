#pragma once

// The one geometry that both the skin picture and its mask are made from: the plate's outline,
// the recess that holds the controls, and the insets behind each group of controls.

#include <vector>

#include "Plane.h"

namespace hollow::art {

inline constexpr int kSkinWidth = 640;
inline constexpr int kSkinHeight = 480;

struct SkinGeometry {
    std::vector<bool> plate;  // the visible area: true = black in the mask
    Plane plateDistance;      // distance from inside the plate to its outline (0 outside)
    Plane wellDistance;       // signed distance to the recess's rim (negative inside)
    Plane screenDistance;     // signed distance to the display window (info + meters)
    Plane buttonDistance;     // signed distance to the plaques of the three command labels
    Plane listDistance;       // signed distance to the window behind the song titles
};

SkinGeometry BuildSkinGeometry();

// Recess centre, used by the painter for radial effects.
inline constexpr double kWellCentreX = 318.0;
inline constexpr double kWellCentreY = 212.0;

}  // namespace hollow::art
