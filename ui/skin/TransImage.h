#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <QWidget>

// The skin picture: drawn unscaled from its top-left corner, showing only where its mask is
// black (on a translucent window it draws clear paint elsewhere). It carries the mask from which
// the window's outline is made, and reports pointer moves over it.
class TTransImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ picture WRITE setPicture)
    // The mask picture's file. Named as the layout knows it; QWidget's own region mask of the
    // same name is left untouched (the window, not this control, is cut to the outline). The
    // layout writes it by name (stdset="0"), so the setter need not be called setMask.
    Q_PROPERTY(QString Mask READ maskFile WRITE setMaskFile)

  public:
    explicit TTransImage(QWidget* parent = nullptr);

    QString picture() const { return pictureFile_; }
    // Loads the picture; a file that cannot be read is an error while building the window.
    void setPicture(const QString& file);
    QString maskFile() const { return maskFile_; }
    // Loads the mask picture and makes the outline from it; errors as for the picture.
    void setMaskFile(const QString& file);

    // The black part of the mask, in this control's coordinates.
    const QRegion& Outline() const { return outline_; }

  signals:
    void MouseMove();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QString pictureFile_;
    QString maskFile_;
    QImage picture_;
    QRegion outline_;
    QImage cutOut_;  // the picture, clear outside the outline: made when first drawn translucent
};
