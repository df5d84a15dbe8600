#pragma once

#include <QAccessibleWidget>

namespace hollow {

// A meter or the position slider: its value and range as the widget holds them (a level meter
// 0..100, the slider 0 to the song's order count). The values are the player's to set, so
// assistive technology can read them but not write them: a drag of the slider's thumb changes
// nothing that is heard either.
//
// No event tells of a level meter's new value: the meters change on every tick, and a screen
// reader reads them when it asks. (The slider tells of its own changes, which come seconds
// apart.)
template <typename Meter>
class ValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    ValueAccessible(Meter* meter, QAccessible::Role role) : QAccessibleWidget(meter, role) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return meter()->position(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return meter()->maxValue(); }
    QVariant minimumValue() const override { return meter()->minValue(); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    Meter* meter() const { return static_cast<Meter*>(widget()); }
};

}  // namespace hollow
