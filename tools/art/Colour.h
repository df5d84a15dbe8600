#pragma once

// Colour arithmetic in 0..255 doubles while a picture is composed; rounded once at the end.

#include "DetMath.h"

namespace hollow::art {

struct Colour {
    double r, g, b;
};

inline Colour Scale(Colour c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}
inline Colour Add(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Colour Lerp(Colour a, Colour b, double t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

}  // namespace hollow::art
