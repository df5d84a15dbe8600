#include "AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "JpegImage.h"
#include "LinkAccessible.h"
#include "MainWindowAccessible.h"
#include "PictureAccessible.h"
#include "SkinLabel.h"
#include "SkinLabelAccessible.h"
#include "SongList.h"
#include "TVrLevelBar.h"
#include "TVrSlider.h"
#include "TVrSpectrum.h"
#include "TVrWebLabel.h"
#include "Unit1.h"
#include "ValueAccessible.h"

namespace hollow {

namespace {

// On the main window, by their layout names: the ten titles are the song list's items, the three
// command labels buttons; the song's details, and labels anywhere else, are text.
QAccessibleInterface* ForSkinLabel(TSkinLabel* label) {
    if (auto* form = qobject_cast<TForm1*>(label->parentWidget())) {
        const QString name = label->objectName();
        for (int n = 1; n <= 10; ++n) {
            if (name == QStringLiteral("Label%1").arg(n)) {
                return new TitleItemAccessible(label, form, n);
            }
        }
        if (name == QLatin1String("lbl_info") || name == QLatin1String("lbl_cover") ||
            name == QLatin1String("lbl_close")) {
            return new SkinLabelAccessible(label, QAccessible::Button);
        }
    }
    return new SkinLabelAccessible(label, QAccessible::StaticText);
}

// Asked with the object's class name and then each base class's in turn; answering nothing
// leaves the object to the next factory (Qt's own for stock widgets).
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1")) {
        return new MainWindowAccessible(static_cast<TForm1*>(object));
    }
    if (className == QLatin1String("TForm2") || className == QLatin1String("TForm3")) {
        // Named by their titles ("Cover", "Info"), as Qt names any window.
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    if (className == QLatin1String("hollow::SongList")) {
        return new SongListAccessible(static_cast<SongList*>(object));
    }
    if (className == QLatin1String("TSkinLabel")) {
        return ForSkinLabel(static_cast<TSkinLabel*>(object));
    }
    if (className == QLatin1String("TVrLevelBar")) {
        return new ValueAccessible<TVrLevelBar>(static_cast<TVrLevelBar*>(object),
                                                QAccessible::ProgressBar);
    }
    if (className == QLatin1String("TVrSlider")) {
        return new ValueAccessible<TVrSlider>(static_cast<TVrSlider*>(object), QAccessible::Slider);
    }
    if (className == QLatin1String("TVrSpectrum")) {
        // One picture, named by the layout: sixteen column values are nothing to read aloud.
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    }
    if (className == QLatin1String("TVrWebLabel")) {
        return new LinkAccessible(static_cast<TVrWebLabel*>(object));
    }
    if (className == QLatin1String("hollow::JpegImage")) {
        return new PictureAccessible(static_cast<JpegImage*>(object));
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&CreateInterface);
    }
}

}  // namespace hollow
