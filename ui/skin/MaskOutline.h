#pragma once

#include <QImage>
#include <QRegion>

namespace hollow {

// The visible area that a mask picture describes: exactly its pixels whose colour is pure black
// (red, green and blue all 0). The decision is made on each pixel's colour, never on a palette
// index, so a mask whose table lists black first or holds dark greys is read the same way.
QRegion OutlineFromMask(const QImage& mask);

}  // namespace hollow
