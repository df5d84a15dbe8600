#pragma once

// The group's mark, shared by the skin, the cover and the icon: a ring broken at the top with
// two horns rising through the gap to meet low inside it, and a short stem below. Returned as a
// distance field so each picture can carve, raise or light it as it likes.

namespace hollow::art {

// Signed distance (negative on the strokes) for a mark of radius `size` centred at (cx, cy).
double SigilField(double x, double y, double cx, double cy, double size);

}  // namespace hollow::art
