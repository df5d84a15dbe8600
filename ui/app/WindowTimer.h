#pragma once

#include <QTimer>
#include <QWidget>

// A window's periodic timer as a component of its layout: it shows nothing, and it is armed as
// soon as the layout gives it an interval and switches it on. Its Timer signal is the tick.
class TTimer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)

  public:
    explicit TTimer(QWidget* parent = nullptr);

    int interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool enabled() const { return enabled_; }
    // Switching it on when no timer can be had is an error ("Not enough timers available").
    // It deliberately hides QWidget::setEnabled: for a timer, enabled means ticking.
    void setEnabled(bool on);

  signals:
    void Timer();

  private:
    void Rearm();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};
