#pragma once

#include <QWidget>

// A window's periodic timer as a component of its layout: it shows nothing, and it is armed as
// soon as the layout gives it an interval and switches it on. Its Timer signal is the tick.
// For a timer, enabled means ticking: it follows the widget's own enabled state, so it stops
// however it is disabled (directly, through a QWidget*, or with its window).
// The timer is the widget's own (startTimer/timerEvent) rather than a QTimer beside it: a tick
// is then one event and one signal, and a timer Qt refuses shows as id 0 (a QTimer would call
// such a timer active).
class TTimer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)

  public:
    explicit TTimer(QWidget* parent = nullptr);

    int interval() const { return interval_; }
    // Arming it when no timer can be had is an error ("Not enough timers available"); a
    // switch-on through setEnabled reports it through the application's error box.
    void setInterval(int milliseconds);

    // True while ticks are due.
    bool Ticking() const { return timerId_ != 0; }

  signals:
    void Timer();

  protected:
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void Rearm();

    int timerId_ = 0;  // 0: not armed
    int interval_ = 1000;
};
