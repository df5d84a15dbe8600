#include "SongList.h"

#include "SkinLabel.h"
#include "Unit1.h"

namespace hollow {

SongList::SongList(TForm1& form) : QObject(&form) {}

SongList& SongList::Of(TForm1& form) {
    auto* list = form.findChild<SongList*>(QString(), Qt::FindDirectChildrenOnly);
    return list != nullptr ? *list : *new SongList(form);
}

TForm1& SongList::form() const {
    return *static_cast<TForm1*>(parent());
}

SongListAccessible::SongListAccessible(SongList* list) : QAccessibleObject(list) {}

TForm1& SongListAccessible::form() const {
    return static_cast<SongList*>(object())->form();
}

QAccessibleInterface* SongListAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(&form());
}

int SongListAccessible::childCount() const {
    return 10;
}

QAccessibleInterface* SongListAccessible::child(int index) const {
    if (index < 0 || index >= 10) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(form().TitleLabel(index + 1));
}

int SongListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int n = 1; n <= 10; ++n) {
        if (child != nullptr && child->object() == form().TitleLabel(n)) {
            return n - 1;
        }
    }
    return -1;
}

QWindow* SongListAccessible::window() const {
    return form().windowHandle();
}

QRect SongListAccessible::rect() const {
    QRect around;
    for (int n = 1; n <= 10; ++n) {
        const TSkinLabel* title = form().TitleLabel(n);
        around |= QRect(title->mapToGlobal(QPoint(0, 0)), title->size());
    }
    return around;
}

QString SongListAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        return form().property("SongListName").toString();
    }
    return {};
}

QAccessible::State SongListAccessible::state() const {
    QAccessible::State state;
    state.invisible = !form().isVisible();
    return state;
}

}  // namespace hollow
