#pragma once

#include <QImage>

// The slider's built-in thumb: 13 x 30 pixels, two frames of 6 columns side by side.
const QImage& SliderThumbPicture();
