#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "LeftClick.h"

// A transparent link label. The caption is centred across the label's width, broken at word
// boundaries from the top edge, tabs expanded. It is drawn in FontAway / ColorAway, and in
// FontOver / ColorOver while the pointer is over it. Releasing the left button over it opens
// Address with the desktop's default handler (never through a shell); a failure shows nothing.
// Other buttons, and a release after the pointer has left, do nothing.
//
// Defaults: Caption and Address empty; FontAway and FontOver "Arial", 16 px, bold, underlined;
// ColorAway green (0, 128, 0); ColorOver lime (0, 255, 0); pointing-hand pointer.
class TVrWebLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString Address READ address WRITE setAddress)
    Q_PROPERTY(QFont FontAway READ fontAway WRITE setFontAway)
    Q_PROPERTY(QColor ColorAway READ colorAway WRITE setColorAway)
    Q_PROPERTY(QFont FontOver READ fontOver WRITE setFontOver)
    Q_PROPERTY(QColor ColorOver READ colorOver WRITE setColorOver)

  public:
    // Hands an address to the desktop; answers whether it was opened.
    using Opener = std::function<bool(const QUrl&)>;

    explicit TVrWebLabel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString address() const { return address_; }
    void setAddress(const QString& address) { address_ = address; }
    QFont fontAway() const { return fontAway_; }
    void setFontAway(const QFont& font);
    QColor colorAway() const { return colorAway_; }
    void setColorAway(const QColor& color);
    QFont fontOver() const { return fontOver_; }
    void setFontOver(const QFont& font);
    QColor colorOver() const { return colorOver_; }
    void setColorOver(const QColor& color);

    bool pointerOver() const { return over_; }
    // Font and colour the caption is drawn in right now.
    QFont currentFont() const { return over_ ? fontOver_ : fontAway_; }
    QColor currentColor() const { return over_ ? colorOver_ : colorAway_; }

    // Does what a click does: redraws the label and opens Address. Assistive technology's press
    // action comes here too.
    void click();

    // Replaces how addresses are opened (tests record instead of launching a browser).
    void setOpener(Opener opener);

    QSize sizeHint() const override { return {233, 25}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void setOver(bool over);

    QString caption_;
    QString address_;
    QFont fontAway_;
    QColor colorAway_{0, 128, 0};
    QFont fontOver_;
    QColor colorOver_{0, 255, 0};
    bool over_ = false;
    LeftClick click_;
    Opener opener_;
};
