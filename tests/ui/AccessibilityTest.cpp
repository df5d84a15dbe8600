// What assistive technology reads of the three windows and what it can do with them: names,
// roles, states, values and actions of our own controls, and the events a song change sends.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <vector>

#include "AccessibleFactory.h"
#include "Forms.h"
#include "HollowApplication.h"
#include "JpegImage.h"
#include "RecordingSoundLibrary.h"
#include "SkinLabel.h"
#include "TVrLevelBar.h"
#include "TVrSlider.h"
#include "TVrSpectrum.h"
#include "TVrWebLabel.h"
#include "TrackCatalogue.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowTimer.h"

using hollow::testing::RecordingSoundLibrary;

namespace {

struct Heard {
    QAccessible::Event type;
    QObject* object;
};

std::vector<Heard>& Events() {
    static std::vector<Heard> events;
    return events;
}

void Record(QAccessibleEvent* event) {
    Events().push_back({event->type(), event->object()});
}

long Count(QAccessible::Event type, const QObject* object = nullptr) {
    return std::count_if(Events().begin(), Events().end(), [&](const Heard& h) {
        return h.type == type && (object == nullptr || h.object == object);
    });
}

// As the platform's bridge does when assistive technology comes and goes.
void SetListening(bool listening) {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(listening);
}

QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QRect GlobalRect(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        hollow::InstallAccessibleFactory();
        QAccessible::installUpdateHandler(&Record);
    }

    void init() {
        sound_ = std::make_unique<RecordingSoundLibrary>();
        form_ = std::make_unique<TForm1>(*sound_);
        QVERIFY(form_->FormCreate());
        form_->Timer1()->setEnabled(false);
        SetListening(true);
        Events().clear();
    }

    void cleanup() {
        SetListening(false);
        form_.reset();
        sound_.reset();
    }

    // The main window in reading order, with a role and name for every control; nothing of it
    // takes the keyboard focus.
    void mainWindowReadsAsWindowListDetailsMetersAndButtons() {
        form_->show();
        QAccessibleInterface* window = Of(form_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QVERIFY(!form_->windowTitle().isEmpty());
        QCOMPARE(window->text(QAccessible::Name), form_->windowTitle());

        struct Expected {
            QAccessible::Role role;
            QString name;
            QObject* object;
            QStringList actions;
        };
        const QStringList press{QAccessibleActionInterface::pressAction()};
        const std::vector<Expected> expected = {
            {QAccessible::List, "Songs", nullptr, {}},
            {QAccessible::StaticText, "song", form_->lbl_song(), {}},
            {QAccessible::StaticText, "tracker", form_->lbl_tracker(), {}},
            {QAccessible::StaticText, "size", form_->lbl_size(), {}},
            {QAccessible::StaticText, "form", form_->lbl_format(), {}},
            {QAccessible::StaticText, "time", form_->lbl_time(), {}},
            {QAccessible::Graphic, "Spectrum", form_->VrSpectrum1(), {}},
            {QAccessible::ProgressBar, "Left level", form_->leftlevel(), {}},
            {QAccessible::ProgressBar, "Right level", form_->rightlevel(), {}},
            {QAccessible::Slider, "Song position", form_->VrSlider1(), {}},
            {QAccessible::Button, "Info", form_->lbl_info(), press},
            {QAccessible::Button, "Cover", form_->lbl_cover(), press},
            {QAccessible::Button, "Exit", form_->lbl_close(), press},
        };
        QCOMPARE(window->childCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            const Expected& e = expected[static_cast<std::size_t>(i)];
            QCOMPARE(child->role(), e.role);
            QCOMPARE(child->text(QAccessible::Name), e.name);
            QCOMPARE(child->parent(), window);
            QCOMPARE(window->indexOfChild(child), i);
            QVERIFY(!child->state().focusable);
            if (e.object != nullptr) {
                QCOMPARE(child->object(), e.object);
                QCOMPARE(child->rect(), GlobalRect(static_cast<QWidget*>(e.object)));
                QCOMPARE(child->actionInterface()->actionNames(), e.actions);
                // A hit on a control's middle finds that control.
                QCOMPARE(window->childAt(child->rect().center().x(), child->rect().center().y()),
                         child);
            }
        }
    }

    // The ten titles are the list's items in album order, named by their captions; each can be
    // pressed, none is selected before a song plays.
    void songListHoldsTheTenTitles() {
        form_->show();
        QAccessibleInterface* list = Of(form_.get())->child(0);
        QCOMPARE(list->childCount(), 10);
        QRect around;
        for (int n = 1; n <= 10; ++n) {
            QAccessibleInterface* item = list->child(n - 1);
            QCOMPARE(item->object(), form_->TitleLabel(n));
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name),
                     QString::fromUtf8(hollow::FindTrack(static_cast<unsigned>(n))->title));
            QCOMPARE(item->parent(), list);
            QCOMPARE(list->indexOfChild(item), n - 1);
            QVERIFY(item->state().selectable);
            QVERIFY(!item->state().selected);
            QVERIFY(!item->state().focusable);
            QCOMPARE(item->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
            around |= item->rect();
        }
        QCOMPARE(list->rect(), around);
        QCOMPARE(list->childAt(around.center().x(), around.center().y())->role(),
                 QAccessible::ListItem);
    }

    // Pressing an item plays its song through the click handler: the item becomes the selected
    // one and the song label takes its title, each with its event. So does the tick's advance.
    void pressingATitlePlaysItAndTellsOfTheChange() {
        QAccessibleInterface* list = Of(form_.get())->child(0);
        QAccessibleInterface* third = list->child(2);
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(form_->Controller().CurrentTrack(), 3);
        QVERIFY(
            std::count(sound_->calls.begin(), sound_->calls.end(), "MusicLoad 0 orv-3.xm 0 0 1"));
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(list->child(n - 1)->state().selected, n == 3);
        }
        QCOMPARE(Of(form_->lbl_song())->text(QAccessible::Name), form_->Label3()->text());
        QCOMPARE(Count(QAccessible::Selection, form_->Label3()), 1);
        QCOMPARE(Count(QAccessible::NameChanged, form_->lbl_song()), 1);

        // The song ends: the next tick moves on to 4, and 3 is deselected.
        Events().clear();
        sound_->playing.clear();
        form_->Timer1Timer();
        QCOMPARE(form_->Controller().CurrentTrack(), 4);
        QVERIFY(!list->child(2)->state().selected);
        QVERIFY(list->child(3)->state().selected);
        QCOMPARE(Count(QAccessible::Selection, form_->Label3()), 1);
        QCOMPARE(Count(QAccessible::Selection, form_->Label4()), 1);
        QCOMPARE(Count(QAccessible::NameChanged, form_->lbl_song()), 1);
    }

    // Levels 0..100 whatever is written, the slider over the song's orders; a value written by
    // assistive technology is refused.
    void metersAndSliderReportTheirValues() {
        struct Case {
            QObject* widget;
            int write;
            int value, minimum, maximum;
        };
        form_->SetSliderMax(12);
        form_->SetSliderPosition(5);
        const std::vector<Case> cases = {
            {form_->leftlevel(), 1000, 100, 0, 100},
            {form_->rightlevel(), 37, 37, 0, 100},
            {form_->VrSlider1(), -1, 5, 0, 12},
        };
        form_->SetLeftLevel(1000);
        form_->SetRightLevel(37);
        for (const Case& c : cases) {
            QAccessibleValueInterface* value = Of(c.widget)->valueInterface();
            QVERIFY(value != nullptr);
            QCOMPARE(value->currentValue().toInt(), c.value);
            QCOMPARE(value->minimumValue().toInt(), c.minimum);
            QCOMPARE(value->maximumValue().toInt(), c.maximum);
            value->setCurrentValue(1);
            QCOMPARE(value->currentValue().toInt(), c.value);
        }
        QVERIFY(Of(form_->VrSpectrum1())->valueInterface() == nullptr);
    }

    // Ticks of a playing song change every meter but tell assistive technology only of the
    // slider's new order; nothing at the rate of the tick.
    void ticksTellOnlyOfTheOrder() {
        form_->Timer1Timer();  // the first song starts
        Events().clear();
        for (int tick = 0; tick < 100; ++tick) {
            sound_->level = static_cast<std::uint32_t>(tick % 90) |
                            (static_cast<std::uint32_t>(90 - tick % 90) << 16);
            sound_->position = tick < 50 ? 1 : 2;
            sound_->fft[static_cast<std::size_t>(tick % 16)] = static_cast<float>(tick % 7) / 7.0f;
            form_->Timer1Timer();
        }
        QCOMPARE(static_cast<long>(Events().size()),
                 Count(QAccessible::ValueChanged, form_->VrSlider1()));
        QCOMPARE(Events().size(), std::size_t{2});  // order 0 -> 1, 1 -> 2
    }

    // "Info" and "Cover" show their windows, "Exit" ends the program, as their clicks do.
    void buttonsDoWhatTheirClicksDo() {
        TForm2 cover;
        TForm3 info;
        Form2 = &cover;
        Form3 = &info;
        QAccessibleInterface* window = Of(form_.get());
        auto press = [&](int child) {
            window->child(child)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        };
        press(10);
        QTRY_VERIFY(info.isVisible());
        press(11);
        QTRY_VERIFY(cover.isVisible());
        form_->Timer1()->setEnabled(true);
        press(12);
        QTRY_VERIFY(!form_->Timer1()->Ticking());  // closing the main window stops its tick
        Form2 = nullptr;
        Form3 = nullptr;
    }

    // The Info window: named by its title, its link a link with caption, address and an action
    // that opens the address; the Cover window: its picture an image with a description.
    void infoLinkAndCoverPicture() {
        TForm3 info;
        QAccessibleInterface* infoWindow = Of(&info);
        QCOMPARE(infoWindow->role(), QAccessible::Window);
        QCOMPARE(infoWindow->text(QAccessible::Name), QStringLiteral("Info"));
        QAccessibleInterface* link = Of(info.VrWebLabel1());
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("Varnok Hollow"));
        QCOMPARE(link->text(QAccessible::Description), info.VrWebLabel1()->address());
        QVERIFY(link->state().linked);
        QVector<QUrl> opened;
        info.VrWebLabel1()->setOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(opened, QVector<QUrl>{QUrl(info.VrWebLabel1()->address())});

        TForm2 cover;
        QAccessibleInterface* coverWindow = Of(&cover);
        QCOMPARE(coverWindow->role(), QAccessible::Window);
        QCOMPARE(coverWindow->text(QAccessible::Name), QStringLiteral("Cover"));
        QAccessibleInterface* picture = Of(cover.Image1());
        QCOMPARE(picture->role(), QAccessible::Graphic);
        QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Cover"));
        QAccessibleImageInterface* image = picture->imageInterface();
        QVERIFY(image != nullptr);
        QVERIFY(image->imageDescription().contains(QStringLiteral("ORV")));
        QCOMPARE(image->imageSize(), QSize(409, 529));
        QCOMPARE(image->imagePosition(), cover.Image1()->mapToGlobal(QPoint(0, 0)));
    }

  private:
    std::unique_ptr<RecordingSoundLibrary> sound_;
    std::unique_ptr<TForm1> form_;
};

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
