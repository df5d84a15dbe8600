#include "MainWindowAccessible.h"

#include "SkinLabel.h"
#include "SongList.h"
#include "TVrLevelBar.h"
#include "TVrSlider.h"
#include "TVrSpectrum.h"
#include "Unit1.h"

namespace hollow {

MainWindowAccessible::MainWindowAccessible(TForm1* form)
    : QAccessibleWidget(form, QAccessible::Window) {}

QVector<QObject*> MainWindowAccessible::Controls() const {
    auto* form = static_cast<TForm1*>(widget());
    return {&SongList::Of(*form), form->lbl_song(),  form->lbl_tracker(), form->lbl_size(),
            form->lbl_format(),   form->lbl_time(),  form->VrSpectrum1(), form->leftlevel(),
            form->rightlevel(),   form->VrSlider1(), form->lbl_info(),    form->lbl_cover(),
            form->lbl_close()};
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
    if (child == nullptr) {
        return -1;
    }
    return static_cast<int>(Controls().indexOf(child->object()));
}

}  // namespace hollow
