#include "TransImage.h"

#include <QMouseEvent>
#include <QPainter>

#include "Errors.h"
#include "HandlerGuard.h"
#include "MaskOutline.h"

TTransImage::TTransImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

namespace {

QImage LoadPicture(const QString& file) {
    QImage image(file);
    if (image.isNull()) {
        throw EInvalidGraphic(("Cannot read the picture " + file).toStdString());
    }
    return image;
}

}  // namespace

void TTransImage::setPicture(const QString& file) {
    picture_ = LoadPicture(file).convertToFormat(QImage::Format_RGB32);
    pictureFile_ = file;
    update();
}

void TTransImage::setMask(const QString& file) {
    outline_ = hollow::OutlineFromMask(LoadPicture(file));
    maskFile_ = file;
    update();
}

void TTransImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Unscaled pixels: at a device pixel ratio of 2 each skin pixel becomes a sharp 2 x 2 block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!maskFile_.isEmpty()) {
        painter.setClipRegion(outline_);
    }
    painter.drawImage(QPoint(0, 0), picture_);
}

void TTransImage::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    hollow::RunHandler([this] { emit MouseMove(); });
}
