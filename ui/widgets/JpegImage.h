#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

#include "JpegPicture.h"

namespace hollow {

// A picture control for a JPEG: draws the picture at its own size from the top-left corner,
// never scaled or centred, and cut off at the control's edges. The file (a Qt resource path
// such as ":/cover.jpg", or any file) is a setting of the layout; setting it reads only the
// header. The pixels are decoded at the first paint and kept for every later one; a desktop of
// 256 colours or fewer gets the 236-colour dithered version. A picture that fails to decode
// leaves the control empty and goes to the application's error box once the paint is done.
// Nothing of the control's own background is painted, so its parent shows wherever the picture
// does not reach.
class JpegImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ picture WRITE setPicture)

  public:
    explicit JpegImage(QWidget* parent = nullptr);
    ~JpegImage() override;

    QString picture() const { return picture_; }
    // Loads the file's bytes and reads the header; a file that cannot be opened leaves the
    // control empty. A damaged header throws JpegError.
    void setPicture(const QString& file);

    // The picture behind the control, or nullptr when none is set.
    const JpegPicture* jpeg() const { return jpeg_.get(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void decodeOnce();

    QString picture_;
    std::unique_ptr<JpegPicture> jpeg_;
    QImage decoded_;
    bool decodeTried_ = false;
};

}  // namespace hollow
