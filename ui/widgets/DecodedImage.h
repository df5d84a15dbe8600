#pragma once

#include <QImage>

#include "JpegPicture.h"

namespace hollow {

// The decoded pixels as an image of their own (the pixels are copied): RGB888 for true colour,
// Indexed8 with the picture's palette for the quantised version.
QImage ToQImage(const DecodedPicture& picture);

}  // namespace hollow
