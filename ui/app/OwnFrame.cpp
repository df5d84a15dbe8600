#include "OwnFrame.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "Platform.h"

namespace hollow {
namespace {

constexpr char kBelowBar[] = "BelowOwnTitleBar";

// The title bar: the window's title on the left, a close button on the right. The window's
// contents sit below it, also those it makes later (the Info window makes its text box when it
// is first shown).
class OwnTitleBar final : public QWidget {
  public:
    explicit OwnTitleBar(QWidget& window) : QWidget(&window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, window.width(), Height(window));
        for (QObject* child : window.children()) {
            PutBelow(child);
        }
        window.installEventFilter(this);
    }

    static int Height(const QWidget& window) { return window.fontMetrics().height() + 12; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A child is polished once its own settings are in place, before it first shows.
        if (watched == parent() && event->type() == QEvent::ChildPolished) {
            PutBelow(static_cast<QChildEvent*>(event)->child());
        }
        return false;
    }

    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QPalette& colours = palette();
        painter.fillRect(rect(), colours.window());
        painter.setPen(colours.mid().color());
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.setPen(colours.windowText().color());
        painter.drawText(rect().adjusted(10, 0, -closeButton().width() - 10, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, window()->windowTitle());
        // The close button: a cross, on a darker square while pressed.
        const QRect button = closeButton();
        if (closePressed_) {
            painter.fillRect(button, colours.mid());
        }
        const QRect cross = button.adjusted(button.width() / 3, button.height() / 3,
                                            -button.width() / 3, -button.height() / 3);
        painter.setPen(QPen(colours.windowText().color(), 1.5));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        if (closeButton().contains(event->position().toPoint())) {
            closePressed_ = true;
            update();
            return;
        }
        // The compositor moves the window; only it may place one.
        if (QWindow* handle = window()->windowHandle()) {
            handle->startSystemMove();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !closePressed_) {
            return;
        }
        closePressed_ = false;
        update();
        // Released where it was pressed: a click on the button.
        if (closeButton().contains(event->position().toPoint())) {
            window()->close();
        }
    }

  private:
    void PutBelow(QObject* child) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget == this || widget->isWindow() ||
            widget->property(kBelowBar).toBool()) {
            return;
        }
        widget->setProperty(kBelowBar, true);
        widget->move(widget->pos() + QPoint(0, height()));
    }

    QRect closeButton() const { return QRect(width() - height(), 0, height(), height()); }

    bool closePressed_ = false;
};

}  // namespace

void GiveOwnFrame(QWidget& window) {
    if (!Platform::Current().WindowsNeedOwnFrames()) {
        return;
    }
    // The window grows by the bar.
    const QSize contents = window.size();
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setFixedSize(contents.width(), contents.height() + OwnTitleBar::Height(window));
    new OwnTitleBar(window);
}

}  // namespace hollow
