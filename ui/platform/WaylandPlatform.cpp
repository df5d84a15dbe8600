#include "WaylandPlatform.h"

#include <QWidget>

#include "CompositorFrames.h"
#include "NativeWindow.h"
#include "WaylandSurfaceWriter.h"

namespace hollow {

void WaylandPlatform::PrepareFirstWindow() {
    LeaveFramesToTheCompositor();
}

std::unique_ptr<OwnWindowWriter> WaylandPlatform::OwnWindowFor(QWidget& widget) const {
    // On a scaled screen each picture pixel covers several surface pixels: Qt's path enlarges.
    if (widget.devicePixelRatioF() != 1.0) {
        return nullptr;
    }
    // The writer comes first: Qt 6.4 never shows what it paints for a native child window, so
    // the widget takes a window only once its pictures have a way to the screen.
    std::unique_ptr<WaylandSurfaceWriter> writer = WaylandSurfaceWriter::For(widget);
    if (writer) {
        GiveNativeWindowAlone(widget);
    }
    return writer;
}

bool WaylandPlatform::WindowsNeedOwnFrames() const {
    return ::hollow::WindowsNeedOwnFrames();
}

}  // namespace hollow
