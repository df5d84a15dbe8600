#pragma once

#include <QAccessibleWidget>

namespace hollow {

class JpegImage;

// A picture control: an image named and described by its layout (accessibleName,
// accessibleDescription), with the picture's own size and place.
class PictureAccessible : public QAccessibleWidget, public QAccessibleImageInterface {
  public:
    explicit PictureAccessible(JpegImage* image);

    void* interface_cast(QAccessible::InterfaceType t) override;

    QString imageDescription() const override;
    QSize imageSize() const override;
    QPoint imagePosition() const override;

  private:
    JpegImage* image() const;
};

}  // namespace hollow
