#include "LinkAccessible.h"

#include <QTimer>

#include "TVrWebLabel.h"

namespace hollow {

LinkAccessible::LinkAccessible(TVrWebLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

TVrWebLabel* LinkAccessible::link() const {
    return static_cast<TVrWebLabel*>(widget());
}

QString LinkAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name:
            return link()->caption();
        case QAccessible::Description:
            return link()->address();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State LinkAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    state.hotTracked = link()->pointerOver();
    return state;
}

QStringList LinkAccessible::actionNames() const {
    return {pressAction()};
}

void LinkAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        // From the event loop, as a click comes, once the caller has its answer.
        TVrWebLabel* target = link();
        QTimer::singleShot(0, target, [target] { target->click(); });
    }
}

QStringList LinkAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

}  // namespace hollow
