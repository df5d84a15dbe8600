#pragma once

namespace hollow {

// Keeps Qt's own window frames out on Wayland. Qt 6.4 draws them only with its OpenGL buffer
// integration loaded, and loading that (EGL and the driver behind it) at the first window
// doubles the memory of a program that draws with the CPU alone. Where the compositor draws
// frames itself nothing is lost; where it does not, the windows that want one get a frame of
// the program's own (OwnFrame.h). Call after the application object exists and before the first
// window does; elsewhere it does nothing. A user's own setting of Qt's switch stands.
void LeaveFramesToTheCompositor();

// Whether framed windows must draw their frames themselves: Wayland, no frames from the
// compositor, none from Qt.
bool WindowsNeedOwnFrames();

}  // namespace hollow
