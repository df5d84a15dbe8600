#pragma once

#include <QAccessibleWidget>

class TVrWebLabel;

namespace hollow {

// The Info window's link: named by its caption, described by its address, with a press action
// that opens the address as a click does.
class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(TVrWebLabel* link);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  private:
    TVrWebLabel* link() const;
};

}  // namespace hollow
