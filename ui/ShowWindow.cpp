#include "ShowWindow.h"

#include <QWidget>

namespace hollow {

void ShowWindow(QWidget& window) {
    if (!window.isVisible()) {
        window.show();  // keeps a minimised state it was hidden with
    }
    if (window.isMinimized()) {
        return;
    }
    window.raise();
    window.activateWindow();
}

}  // namespace hollow
