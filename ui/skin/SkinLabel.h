#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "LeftClick.h"

// A text label laid over the skin: no background of its own, its caption centred across and up
// and down in its fixed rectangle, drawn in its own font and colour. The whole rectangle is the
// label for the pointer, not only the text. A click is a left press and release inside it.
class TSkinLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString fontName READ fontName WRITE setFontName)
    // Character height as the layout stores it: negative = pixels of the em (-11 -> 11 px).
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(bool fontBold READ fontBold WRITE setFontBold)

  public:
    explicit TSkinLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& color);
    QString fontName() const { return font().family(); }
    void setFontName(const QString& name);
    int fontHeight() const { return fontHeight_; }
    void setFontHeight(int height);
    bool fontBold() const { return font().bold(); }
    void setFontBold(bool bold);

    // Does what a click on the label does: runs its Click handler under the handlers' error
    // policy. Assistive technology's press action comes here too, so both act alike.
    void click();

  signals:
    void Click();
    void MouseMove();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QString text_;
    QColor fontColor_{Qt::black};
    int fontHeight_ = -11;
    LeftClick click_;
};
