#pragma once

#include <QImage>

namespace hollow::art {

// The program's icon: a round stone set in an iron ring, the group's mark glowing in it, on a
// transparent background.
QImage PaintIcon(int size);

}  // namespace hollow::art
