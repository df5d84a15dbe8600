#pragma once

// Text as outlines, read from a font file by path so that no font matching or hinting setting of
// the machine can change the shapes.

#include <QPainterPath>
#include <QString>

namespace hollow::art {

inline const char* const kSerifBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
inline const char* const kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

struct TextOutline {
    QPainterPath path;   // baseline at y = 0, pen starting at x = 0
    double advance = 0;  // width taken by the text including tracking
};

// Throws std::runtime_error when the font file cannot be loaded.
TextOutline MakeTextOutline(const char* fontFile, double pixelSize, const QString& text,
                            double tracking = 0.0);

// The outline moved so that its advance is centred on centreX with the baseline at baselineY.
QPainterPath CentredText(const char* fontFile, double pixelSize, const QString& text,
                         double centreX, double baselineY, double tracking = 0.0);

}  // namespace hollow::art
