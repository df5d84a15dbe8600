#pragma once

class QWidget;

namespace hollow {

// Shows a secondary window the way the main window's labels ask for it: made visible if hidden,
// then brought to the front and activated. Its contents are left alone. A window the user has
// minimised stays minimised (activating it would make most window managers restore it).
void ShowWindow(QWidget& window);

}  // namespace hollow
