/*
 * Turns a string into one glyph outline path using a font file, adding kerned advances and
 * tracking, and can then shift it to a centre and baseline.
 */
#include "TextPath.h"

#include <QRawFont>
#include <QVector>
#include <stdexcept>
#include <string>

namespace hollow::art {

TextOutline MakeTextOutline(const char* fontFile, double pixelSize, const QString& text,
                            double tracking) {
    const QRawFont font(QString::fromUtf8(fontFile), pixelSize, QFont::PreferNoHinting);
    if (!font.isValid()) {
        throw std::runtime_error(std::string("cannot load font ") + fontFile);
    }
    const QVector<quint32> glyphs = font.glyphIndexesForString(text);
    const QVector<QPointF> advances =
        font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    TextOutline out;
    double x = 0.0;
    for (int i = 0; i < glyphs.size(); ++i) {
        out.path.addPath(font.pathForGlyph(glyphs[i]).translated(x, 0.0));
        // Tracking goes between glyphs but not after the last one; a trailing gap would push
        // centred text to the left by half of it.
        x += advances[i].x() + (i + 1 < glyphs.size() ? tracking : 0.0);
    }
    // Winding fill keeps overlapping neighbouring glyphs solid, where the odd-even rule would
    // punch holes.
    out.path.setFillRule(Qt::WindingFill);
    out.advance = x;
    return out;
}

QPainterPath CentredText(const char* fontFile, double pixelSize, const QString& text,
                         double centreX, double baselineY, double tracking) {
    const TextOutline t = MakeTextOutline(fontFile, pixelSize, text, tracking);
    return t.path.translated(centreX - t.advance / 2.0, baselineY);
}

}  // namespace hollow::art
