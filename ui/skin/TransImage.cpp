#include "TransImage.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "Errors.h"
#include "HandlerGuard.h"
#include "ImageFile.h"
#include "MaskOutline.h"

TTransImage::TTransImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

namespace {

// The picture opaque where the outline runs and clear elsewhere, copied run by run.
QImage CutOut(const QImage& picture, const QRegion& outline) {
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (const QRect& run : outline) {
        const QRect r = run & picture.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
            std::copy(from + r.left(), from + r.right() + 1, to + r.left());
        }
    }
    return out;
}

QImage LoadPicture(const QString& file) {
    const QImage image = hollow::TakeImageFile(file);
    if (image.isNull()) {
        throw EInvalidGraphic(("Cannot read the picture " + file).toStdString());
    }
    return image;
}

}  // namespace

void TTransImage::setPicture(const QString& file) {
    picture_ = LoadPicture(file).convertToFormat(QImage::Format_RGB32);
    pictureFile_ = file;
    cutOut_ = QImage();
    update();
}

void TTransImage::setMaskFile(const QString& file) {
    outline_ = hollow::OutlineFromMask(LoadPicture(file));
    maskFile_ = file;
    cutOut_ = QImage();
    update();
}

void TTransImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Unscaled pixels: at a device pixel ratio of 2 each skin pixel becomes a sharp 2 x 2 block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // No clipping through the outline's many rectangles (megabytes per repaint): on an opaque
    // window the window system's shape already hides everything outside the outline; on a
    // translucent one the picture is drawn with a clear surround, made once.
    if (maskFile_.isEmpty() || !window()->testAttribute(Qt::WA_TranslucentBackground)) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    if (cutOut_.isNull()) {
        cutOut_ = CutOut(picture_, outline_);
    }
    painter.drawImage(QPoint(0, 0), cutOut_);
}

void TTransImage::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    hollow::RunHandler([this] { emit MouseMove(); });
}
