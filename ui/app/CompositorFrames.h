#pragma once

namespace hollow {

// Where the Wayland compositor draws the frames of windows itself, Qt is told to leave its own
// out. Qt's own frames need its OpenGL buffer integration, and loading that (EGL and the
// driver behind it) doubles the memory of a program that draws with the CPU alone. Call after
// the application object exists and before the first window does; elsewhere it does nothing.
void LeaveFramesToTheCompositor();

}  // namespace hollow
