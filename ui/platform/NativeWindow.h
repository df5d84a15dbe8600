#pragma once

class QWidget;

namespace hollow {

// Gives `widget` a native window of its own, and none to its siblings: by default Qt would give
// every sibling one too, to keep alien siblings stacked above it visible. The caller knows none
// lies above it.
void GiveNativeWindowAlone(QWidget& widget);

}  // namespace hollow
