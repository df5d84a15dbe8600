#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

class QMouseEvent;
class QWidget;

// The first pointer move after the pointer entered a window waits for one turn of the event
// loop, or for the next pointer event if that comes first: when the window appeared under a
// resting pointer, a press there arrives as a move to that spot plus the press, and such a move
// must not count as a move over a label.
class HeldFirstMove final : public QObject {
  public:
    using QObject::QObject;

    // The pointer entered the window, from outside or by the window appearing under it.
    void OnEnter();
    // A move without the button held that is not part of a window move, over `target`; true if
    // it is held back.
    bool OnMotion(QWidget* target, const QMouseEvent& motion);
    // A press, before anything else hears of it.
    void OnPress(const QMouseEvent& press);

  private:
    struct Move {
        QPointer<QWidget> target;
        QPointF position;
        QPointF globalPosition;
        quint64 timestamp = 0;
    };

    void Hold(QWidget* target, const QMouseEvent& motion);
    void Replay();

    bool holdNext_ = false;
    bool replaying_ = false;
    std::optional<Move> held_;
};
