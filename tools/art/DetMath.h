#pragma once

// Transcendental functions built from + - * / and sqrt only. The C library picks different code
// paths per CPU (FMA or not), which may change the last bit of a result; the generated pictures
// must come out byte for byte the same on every x86-64 machine, so the painters use these.

#include <cmath>

namespace hollow::art {

inline constexpr double kPi = 3.14159265358979323846;

inline double DetSin(double x) {
    const double twoPi = 2.0 * kPi;
    x -= twoPi * std::nearbyint(x / twoPi);
    if (x > kPi / 2) {
        x = kPi - x;
    } else if (x < -kPi / 2) {
        x = -kPi - x;
    }
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double DetCos(double x) {
    return DetSin(x + kPi / 2);
}

// atan for |t| <= 1 after two half-angle reductions, then its series.
inline double DetAtanUnit(double t) {
    for (int i = 0; i < 2; ++i) {
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    }
    const double t2 = t * t;
    double term = t;
    double sum = t;
    for (int n = 1; n <= 12; ++n) {
        term *= -t2;
        sum += term / (2.0 * n + 1.0);
    }
    return 4.0 * sum;
}

inline double DetAtan2(double y, double x) {
    if (x == 0.0 && y == 0.0) {
        return 0.0;
    }
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    double a = ay <= ax ? DetAtanUnit(ay / ax) : kPi / 2 - DetAtanUnit(ax / ay);
    if (x < 0) {
        a = kPi - a;
    }
    return y < 0 ? -a : a;
}

inline double DetExp(double x) {
    if (x < -700.0) {
        return 0.0;
    }
    const double ln2 = 0.69314718055994530942;
    const double k = std::nearbyint(x / ln2);
    const double r = x - k * ln2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

inline double DetLog(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double term = s;
    double sum = s;
    for (int n = 1; n <= 14; ++n) {
        term *= s2;
        sum += term / (2.0 * n + 1.0);
    }
    return 2.0 * sum + e * 0.69314718055994530942;
}

inline double DetPow(double x, double y) {
    if (x <= 0.0) {
        return 0.0;
    }
    return DetExp(y * DetLog(x));
}

inline double Clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

inline double SmoothStep(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

inline double Mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// Polynomial smooth minimum: merges two distance fields with a fillet of width k.
inline double SmoothMin(double a, double b, double k) {
    const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
    return Mix(b, a, h) - k * h * (1.0 - h);
}

}  // namespace hollow::art
