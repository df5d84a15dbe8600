#include "TransparentForm.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "Errors.h"
#include "Platform.h"
#include "TransImage.h"

namespace {

// The window the component shapes, once it is known to be one.
QWidget& OwnerWindow(QWidget* parent) {
    if (parent == nullptr || !parent->isWindow()) {
        throw ENotifyError("Owner must be a TForm!");
    }
    return *parent;
}

}  // namespace

TTransparentForm::TTransparentForm(QWidget* parent)
    : QWidget(&OwnerWindow(parent)), form_(parent), ownMove_(*parent), heldFirstMove_(this) {
    if (hollow::Platform::Current().CompositorMovesWindows()) {
        compositorMove_ = std::make_unique<CompositorMove>(*form_);
    }
    // A component, not a control: it never shows and never takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

TTransparentForm::~TTransparentForm() = default;

bool TTransparentForm::moving() const {
    return ownMove_.moving() || (compositorMove_ && compositorMove_->moving());
}

void TTransparentForm::setAutoTransparent(bool on) {
    autoTransparent_ = on;
    if (on && !outlineMade_) {
        ApplyOutline();
    }
}

void TTransparentForm::setAlwaysOnTop(bool on) {
    alwaysOnTop_ = on;
    form_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TTransparentForm::ApplyOutline() {
    QRegion outline;
    for (const TTransImage* image : form_->findChildren<TTransImage*>(Qt::FindDirectChildrenOnly)) {
        outline += image->Outline().translated(image->pos());
    }
    // The frame would lie outside the outline anyway: without one the client area starts at
    // the window's outer corner and the skin appears exactly at the window's position.
    form_->setWindowFlag(Qt::FramelessWindowHint, true);
    form_->setFixedSize(form_->size());
    form_->setAttribute(Qt::WA_NoSystemBackground, true);
    if (hollow::Platform::Current().ShapeClipsDrawing()) {
        // The X shape cuts both what shows and where the pointer counts, so the window can be
        // opaque (cheaper to fill and to show than one with an alpha channel), and Qt need not
        // know the outline: it would clip every repaint through the outline's rectangles again.
        form_->winId();
        form_->windowHandle()->setMask(outline);
    } else {
        // Where the window system ignores the shape for drawing (Wayland), a clear background
        // with nothing painted outside the outline shows the same silhouette.
        form_->setAttribute(Qt::WA_TranslucentBackground, true);
        form_->setMask(outline);
        // The native window exists from here on, hidden, already shaped.
        form_->winId();
    }
    outlineMade_ = true;
    WatchSurface();
}

void TTransparentForm::WatchSurface() {
    form_->installEventFilter(this);
    for (QWidget* child : form_->findChildren<QWidget*>()) {
        if (child != this && !TakesOwnPresses(child)) {
            child->installEventFilter(this);
        }
    }
}

bool TTransparentForm::TakesOwnPresses(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr && w != form_; w = w->parentWidget()) {
        if (w->property("TakesOwnPresses").toBool()) {
            return true;
        }
    }
    return false;
}

bool TTransparentForm::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            return OnPress(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        case QEvent::Enter:
            // Entering the window itself, from outside or by appearing under the pointer.
            if (watched == form_) {
                heldFirstMove_.OnEnter();
            }
            return false;
        case QEvent::MouseMove: {
            const auto& motion = *static_cast<QMouseEvent*>(event);
            if (moving()) {
                return ownMove_.OnMotion(motion) ||
                       (compositorMove_ && compositorMove_->OnMotion(motion));
            }
            return heldFirstMove_.OnMotion(static_cast<QWidget*>(watched), motion);
        }
        case QEvent::MouseButtonRelease: {
            const auto& release = *static_cast<QMouseEvent*>(event);
            return ownMove_.OnRelease(release) ||
                   (compositorMove_ && compositorMove_->OnRelease(release));
        }
        default:
            return false;
    }
}

bool TTransparentForm::OnPress(QWidget* target, QMouseEvent* event) {
    heldFirstMove_.OnPress(*event);
    // Whatever became of the previous move's release, a new press starts afresh.
    ownMove_.Forget();
    if (compositorMove_) {
        compositorMove_->Forget();
    }
    if (!dragable_ || event->button() != Qt::LeftButton) {
        return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QWidget* hit = form_->childAt(form_->mapFromGlobal(global));
    if (hit != nullptr && TakesOwnPresses(hit)) {
        return false;
    }
    // The control under the pointer hears its button-down first, as with any press.
    delivering_ = true;
    QCoreApplication::sendEvent(target, event);
    delivering_ = false;
    // Handled here: the press must not travel on to the parents and start a second move.
    event->accept();

    // The compositor can only be asked while the press is current, and then follows the pointer
    // from the press on; a press that never moves ends its move at once, the release consumed.
    if (!compositorMove_ || !compositorMove_->Start(global)) {
        ownMove_.Start(global);
    }
    return true;
}
