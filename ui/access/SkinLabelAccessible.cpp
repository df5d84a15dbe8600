#include "SkinLabelAccessible.h"

#include <QTimer>

#include "SkinLabel.h"
#include "SongList.h"
#include "Unit1.h"

namespace hollow {

SkinLabelAccessible::SkinLabelAccessible(TSkinLabel* label, QAccessible::Role role)
    : QAccessibleWidget(label, role) {}

TSkinLabel* SkinLabelAccessible::label() const {
    return static_cast<TSkinLabel*>(widget());
}

QString SkinLabelAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        return label()->text();
    }
    return QAccessibleWidget::text(t);
}

QStringList SkinLabelAccessible::actionNames() const {
    if (role() == QAccessible::StaticText) {
        return {};
    }
    return {pressAction()};
}

void SkinLabelAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || role() == QAccessible::StaticText) {
        return;
    }
    // Answered first, then done from the event loop as a click would be: the action may end
    // the program ("Exit"), and the caller is still waiting for its answer.
    TSkinLabel* target = label();
    QTimer::singleShot(0, target, [target] { target->click(); });
}

QStringList SkinLabelAccessible::keyBindingsForAction(const QString&) const {
    // The main window has no keyboard commands.
    return {};
}

TitleItemAccessible::TitleItemAccessible(TSkinLabel* label, TForm1* form, int title)
    : SkinLabelAccessible(label, QAccessible::ListItem), form_(form), title_(title) {
    SongList::of(*form);
}

QAccessibleInterface* TitleItemAccessible::parent() const {
    SongList* list = form_.isNull() ? nullptr : SongList::find(*form_);
    return list != nullptr ? QAccessible::queryAccessibleInterface(list) : nullptr;
}

QAccessible::State TitleItemAccessible::state() const {
    QAccessible::State state = SkinLabelAccessible::state();
    state.selectable = true;
    state.selected = !form_.isNull() && form_->PlayingTitle() == title_;
    return state;
}

}  // namespace hollow
