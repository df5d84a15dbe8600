#pragma once

#include <Qt>

// When a press and a release on a label make a click: the left button pressed on the label and
// released on it again. Another button's press or release leaves a held left press as it is.
class LeftClick {
  public:
    // A press of `button` on the label; answers whether it may start a click.
    bool press(Qt::MouseButton button) {
        if (button != Qt::LeftButton) {
            return false;
        }
        pressed_ = true;
        return true;
    }
    // Whatever was pressed starts no click (the second press of a double click, for one).
    void forget() { pressed_ = false; }
    // A release of `button`, `inside` the label or not; answers whether it ends a click.
    bool release(Qt::MouseButton button, bool inside) {
        if (button != Qt::LeftButton) {
            return false;
        }
        const bool wasPressed = pressed_;
        pressed_ = false;
        return wasPressed && inside;
    }

  private:
    bool pressed_ = false;
};
