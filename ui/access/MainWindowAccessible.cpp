#include "MainWindowAccessible.h"

#include "SongList.h"
#include "Unit1.h"

namespace hollow {

MainWindowAccessible::MainWindowAccessible(TForm1* form)
    : QAccessibleWidget(form, QAccessible::Window) {
    SongList::of(*form);
}

QVector<QObject*> MainWindowAccessible::Controls() const {
    // Found by their layout names among the window's children, not through the window's
    // accessors: while the window is taken down its children go one by one, and assistive
    // technology may still ask what is left.
    QVector<QObject*> controls;
    QWidget* form = widget();
    if (SongList* list = SongList::find(*form)) {
        controls << list;
    }
    for (const char* name :
         {"lbl_song", "lbl_tracker", "lbl_size", "lbl_format", "lbl_time", "VrSpectrum1",
          "leftlevel", "rightlevel", "VrSlider1", "lbl_info", "lbl_cover", "lbl_close"}) {
        if (QObject* control =
                form->findChild<QObject*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
            controls << control;
        }
    }
    return controls;
}

int MainWindowAccessible::childCount() const {
    return static_cast<int>(Controls().size());
}

QAccessibleInterface* MainWindowAccessible::child(int index) const {
    const QVector<QObject*> controls = Controls();
    if (index < 0 || index >= controls.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(controls[index]);
}

int MainWindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr || child->object() == nullptr) {
        return -1;
    }
    return static_cast<int>(Controls().indexOf(child->object()));
}

}  // namespace hollow
