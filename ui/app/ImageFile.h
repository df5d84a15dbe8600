#pragma once

#include <QImage>
#include <QString>

namespace hollow {

// Reads a picture as the format its file name ends in ("skin.bmp" as BMP), and as that alone; a
// null image when it is not one. A reader left to guess asks every image plugin Qt has, and so
// loads them all (with the libraries behind them) for pictures Qt reads by itself.
QImage ReadImageFile(const QString& file);

}  // namespace hollow
