#include "JpegImage.h"

#include <QFile>
#include <QPainter>

#include <exception>

#include "DecodedImage.h"
#include "HandlerGuard.h"

namespace hollow {

JpegImage::JpegImage(QWidget* parent) : QWidget(parent) {}

JpegImage::~JpegImage() = default;

void JpegImage::setPicture(const QString& file) {
    picture_ = file;
    jpeg_.reset();
    decoded_ = QImage();
    decodeTried_ = false;
    QFile source(file);
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = source.readAll();
        jpeg_ =
            std::make_unique<JpegPicture>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    update();
}

void JpegImage::decodeOnce() {
    if (decodeTried_ || !jpeg_) {
        return;
    }
    decodeTried_ = true;                   // a picture that fails is not tried again at every paint
    const bool fewColours = depth() <= 8;  // the colour depth of the desktop it is shown on
    try {
        decoded_ = ToQImage(
            jpeg_->Decode(fewColours ? JpegColours::kPalette236 : JpegColours::kTrueColour));
    } catch (...) {
        // Reported once the paint is done, so that the error box comes up outside the painting
        // and the window paints on as it is.
        ReportHandlerErrorLater(std::current_exception());
    }
}

void JpegImage::paintEvent(QPaintEvent*) {
    decodeOnce();
    if (decoded_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), decoded_);
}

}  // namespace hollow
