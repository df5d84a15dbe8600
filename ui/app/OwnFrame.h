#pragma once

class QWidget;

namespace hollow {

// Gives a fixed-size secondary window a frame of the program's own where the window system
// leaves frames to each client and Qt's own would cost its OpenGL stack (Wayland compositors
// without server-side frames, such as GNOME's): a title bar above the contents, showing the
// window's title, that moves the window when dragged, with a close button. Elsewhere the window
// keeps the frame the window system gives it and this does nothing. Call once the window's
// contents are in place and before it is first shown.
void GiveOwnFrame(QWidget& window);

}  // namespace hollow
