#include "SliderThumbPicture.h"

namespace {

// Two 6-pixel frames side by side (normal, then highlighted) and one spare column; black is
// transparent when drawn. The slider shows the middle rows of frame 0.
// clang-format off
const char* const kThumbXpm[] = {
    "13 30 4 1",
    ". c #000000",
    "w c #FFFFFF",
    "s c #C0C0C0",
    "g c #A0A0A0",
    ".............",
    "..ss....gg...",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    ".wssw..wggw..",
    "..ss....gg...",
    ".............",
};
// clang-format on

}  // namespace

const QImage& SliderThumbPicture() {
    static const QImage picture = QImage(kThumbXpm).convertToFormat(QImage::Format_RGB32);
    return picture;
}
