#include "X11Platform.h"

#include <QWidget>

#include "NativeWindow.h"
#include "X11WindowWriter.h"

namespace hollow {

std::unique_ptr<OwnWindowWriter> X11Platform::OwnWindowFor(QWidget& widget) const {
    // On a scaled screen each picture pixel covers several window pixels: Qt's path enlarges.
    if (widget.devicePixelRatioF() != 1.0) {
        return nullptr;
    }
    // The writer asks the X server about the window it writes to: the window comes first.
    GiveNativeWindowAlone(widget);
    return X11WindowWriter::For(widget);
}

}  // namespace hollow
