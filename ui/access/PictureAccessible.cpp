#include "PictureAccessible.h"

#include "JpegImage.h"

namespace hollow {

PictureAccessible::PictureAccessible(JpegImage* image)
    : QAccessibleWidget(image, QAccessible::Graphic) {}

JpegImage* PictureAccessible::image() const {
    return static_cast<JpegImage*>(widget());
}

void* PictureAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::ImageInterface) {
        return static_cast<QAccessibleImageInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

QString PictureAccessible::imageDescription() const {
    return text(QAccessible::Description);
}

QSize PictureAccessible::imageSize() const {
    // What is shown: the picture at its own size, cut off at the control's edges.
    const JpegPicture* jpeg = image()->jpeg();
    if (jpeg == nullptr) {
        return {0, 0};
    }
    return QSize(jpeg->Header().width, jpeg->Header().height).boundedTo(image()->size());
}

QPoint PictureAccessible::imagePosition() const {
    // Drawn from the control's top-left corner.
    return image()->mapToGlobal(QPoint(0, 0));
}

}  // namespace hollow
