#include "SongList.h"

#include <QWidget>

#include "Unit1.h"

namespace hollow {

SongList::SongList(TForm1& form) : QObject(&form) {}

SongList& SongList::of(TForm1& form) {
    SongList* list = find(form);
    return list != nullptr ? *list : *new SongList(form);
}

SongList* SongList::find(QObject& form) {
    return form.findChild<SongList*>(QString(), Qt::FindDirectChildrenOnly);
}

TForm1& SongList::form() const {
    return *static_cast<TForm1*>(parent());
}

QObject* SongList::title(int n) const {
    // By layout name, not through the window's accessors: while the window is taken down its
    // children go one by one, and assistive technology may still ask what is left.
    return parent()->findChild<QObject*>(QStringLiteral("Label%1").arg(n),
                                         Qt::FindDirectChildrenOnly);
}

SongListAccessible::SongListAccessible(SongList* list) : QAccessibleObject(list) {}

TForm1& SongListAccessible::form() const {
    return list().form();
}

SongList& SongListAccessible::list() const {
    return *static_cast<SongList*>(object());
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
    QObject* title = list().title(index + 1);
    return title != nullptr ? QAccessible::queryAccessibleInterface(title) : nullptr;
}

int SongListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int n = 1; n <= 10; ++n) {
        if (child != nullptr && child->object() != nullptr && child->object() == list().title(n)) {
            return n - 1;
        }
    }
    return -1;
}

QWindow* SongListAccessible::window() const {
    return form().windowHandle();
}

QRect SongListAccessible::rect() const {
    // Nowhere while the window is hidden, as Qt places any hidden widget.
    if (!form().isVisible()) {
        return {};
    }
    QRect around;
    for (int n = 1; n <= 10; ++n) {
        if (const auto* title = qobject_cast<const QWidget*>(list().title(n))) {
            around |= QRect(title->mapToGlobal(QPoint(0, 0)), title->size());
        }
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
