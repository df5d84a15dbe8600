#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

// Compares every pixel of `image` with what `expected(x, y)` says it should be. Answers an empty
// string when all match, otherwise a description of the first mismatch and how many there are.
inline QString FirstPixelMismatch(const QImage& image,
                                  const std::function<QColor(int, int)>& expected) {
    int mismatches = 0;
    QString first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor want = expected(x, y);
            const QColor got = image.pixelColor(x, y);
            if (got.rgb() != want.rgb()) {
                if (mismatches == 0) {
                    first = QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                .arg(x)
                                .arg(y)
                                .arg(got.name(), want.name());
                }
                ++mismatches;
            }
        }
    }
    if (mismatches == 0) {
        return {};
    }
    return first + QStringLiteral(" (%1 pixels differ)").arg(mismatches);
}

// The bounding rectangle of the pixels of a `size` picture where `before` and `after` differ.
inline QRect DifferingPixels(const QSize& size, const std::function<QColor(int, int)>& before,
                             const std::function<QColor(int, int)>& after) {
    QRect bounds;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (before(x, y) != after(x, y)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Paints the widget at its own size, one image pixel per widget pixel.
template <typename Widget>
QImage RenderAtUnitScale(Widget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);  // anything left unpainted stands out
    widget.render(&image);
    return image;
}

inline const QColor kBlack(0, 0, 0);
inline const QColor kWhite(255, 255, 255);
inline const QColor kSilver(192, 192, 192);
inline const QColor kLime(0, 255, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kOlive(128, 128, 0);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kGreen(0, 128, 0);
