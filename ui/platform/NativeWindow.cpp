#include "NativeWindow.h"

#include <QCoreApplication>
#include <QWidget>

namespace hollow {

void GiveNativeWindowAlone(QWidget& widget) {
    const bool siblingsStayed =
        QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    widget.setAttribute(Qt::WA_NativeWindow, true);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblingsStayed);
}

}  // namespace hollow
