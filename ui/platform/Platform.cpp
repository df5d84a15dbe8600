#include "Platform.h"

#include <QGuiApplication>

#include "OwnWindowWriter.h"
#include "WaylandPlatform.h"
#include "X11Platform.h"

namespace hollow {

Platform& Platform::Current() {
    static X11Platform x11;
    static WaylandPlatform wayland;
    static Platform elsewhere;
    static Platform* chosen = nullptr;
    if (chosen == nullptr) {
        // Before the application connects, no window exists to ask about: answer for none, and
        // choose once it has connected.
        if (qGuiApp == nullptr) {
            return elsewhere;
        }
        const QString name = QGuiApplication::platformName();
        if (name == QLatin1String("xcb")) {
            chosen = &x11;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            chosen = &wayland;
        } else {
            chosen = &elsewhere;
        }
    }
    return *chosen;
}

std::unique_ptr<OwnWindowWriter> Platform::OwnWindowFor(QWidget& /*widget*/) const {
    return nullptr;
}

}  // namespace hollow
