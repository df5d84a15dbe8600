/*
 * Binds the main window's widgets to the playback controller in both directions. Mouse signals
 * from the labels change colours here or go to the controller as track numbers, while the
 * controller writes captions, meter values and the slider back through the setters at the end.
 * Timer1 drives playback: each timeout runs one tick over the controller, the sound library and
 * this window. The create hook runs after construction, and the destroy hook runs once, with the
 * timer already stopped. Closing the window only ends the message loop, so the object lives on
 * until shutdown deletes it.
 */
#include "Unit1.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>

#include "Forms.h"
#include "HollowApplication.h"
#include "Platform.h"
#include "PlaybackTick.h"
#include "ShowWindow.h"
#include "Unit2.h"
#include "Unit3.h"
#include "ui_Unit1.h"

namespace {

const QColor kIdle(192, 192, 192);    // silver
const QColor kTitleLit(255, 255, 0);  // yellow
const QColor kCommandLit(255, 0, 0);  // red

}  // namespace

TForm1::TForm1(hollow::SoundLibrary& sound, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      sound_(sound),
      controller_(sound, *this) {
    // This creates the child widgets, so it has to come before everything below that reaches
    // through ui_.
    ui_->setupUi(this);
    // The position comes from dynamic properties set on the form; a missing one reads as 0 and
    // would put the window at the screen's edge.
    move(property("Left").toInt(), property("Top").toInt());
    // The window has no caption bar; its name is seen only on the task bar, which shows the
    // program's title (an empty name would leave the old-style WM_NAME blank on X11).
    setWindowTitle(QCoreApplication::applicationName());
    ConnectHandlers();
    // However the end is asked for, it takes the path of Exit: this window closes.
    if (auto* app = hollow::HollowApplication::Instance()) {
        connect(app, &hollow::HollowApplication::EndRequested, this, &QWidget::close);
    }
    // The meters change on every tick. Where the window system allows, each gets a window of its
    // own and takes its picture directly (see Platform::OwnWindowFor). Their windows are made
    // in stacking order, lowest first, so the one-pixel overlaps look as before.
    for (TVrControl* meter :
         {static_cast<TVrControl*>(ui_->rightlevel), static_cast<TVrControl*>(ui_->leftlevel),
          static_cast<TVrControl*>(ui_->VrSpectrum1)}) {
        meter->drawOnOwnWindow(hollow::Platform::Current().OwnWindowFor(*meter));
    }
}

TForm1::~TForm1() {
    // No tick may reach the library once it is released, not even under an error box.
    ui_->Timer1->setEnabled(false);
    // A destructor must not let an exception out, as that would terminate the program, so a
    // failing destroy hook is reported here. Without an application object the error is dropped.
    try {
        FormDestroy();
    } catch (...) {
        if (auto* app = hollow::HollowApplication::Instance()) {
            app->ShowException(std::current_exception());
        }
    }
}

// These accessors lend out widgets that belong to the form: the pointers are good only while this
// window exists, and callers must not delete them.
TTransImage* TForm1::TransImage1() const {
    return ui_->TransImage1;
}
TTransparentForm* TForm1::TransparentForm1() const {
    return ui_->TransparentForm1;
}
TTimer* TForm1::Timer1() const {
    return ui_->Timer1;
}
TSkinLabel* TForm1::Label1() const {
    return ui_->Label1;
}
TSkinLabel* TForm1::Label2() const {
    return ui_->Label2;
}
TSkinLabel* TForm1::Label3() const {
    return ui_->Label3;
}
TSkinLabel* TForm1::Label4() const {
    return ui_->Label4;
}
TSkinLabel* TForm1::Label5() const {
    return ui_->Label5;
}
TSkinLabel* TForm1::Label6() const {
    return ui_->Label6;
}
TSkinLabel* TForm1::Label7() const {
    return ui_->Label7;
}
TSkinLabel* TForm1::Label8() const {
    return ui_->Label8;
}
TSkinLabel* TForm1::Label9() const {
    return ui_->Label9;
}
TSkinLabel* TForm1::Label10() const {
    return ui_->Label10;
}
TSkinLabel* TForm1::lbl_song() const {
    return ui_->lbl_song;
}
TSkinLabel* TForm1::lbl_tracker() const {
    return ui_->lbl_tracker;
}
TSkinLabel* TForm1::lbl_time() const {
    return ui_->lbl_time;
}
TSkinLabel* TForm1::lbl_size() const {
    return ui_->lbl_size;
}
TSkinLabel* TForm1::lbl_format() const {
    return ui_->lbl_format;
}
TSkinLabel* TForm1::lbl_close() const {
    return ui_->lbl_close;
}
TSkinLabel* TForm1::lbl_cover() const {
    return ui_->lbl_cover;
}
TSkinLabel* TForm1::lbl_info() const {
    return ui_->lbl_info;
}
TVrLevelBar* TForm1::leftlevel() const {
    return ui_->leftlevel;
}
TVrLevelBar* TForm1::rightlevel() const {
    return ui_->rightlevel;
}
TVrSpectrum* TForm1::VrSpectrum1() const {
    return ui_->VrSpectrum1;
}
TVrSlider* TForm1::VrSlider1() const {
    return ui_->VrSlider1;
}

// Asking for winId() makes Qt create the native window if there is none yet, so the controller
// gets a real handle although the window is still hidden. A false result makes RunProgram report
// the sound library's refusal and shut down.
bool TForm1::FormCreate() {
    return controller_.FormCreate(static_cast<std::uintptr_t>(winId()));
}

void TForm1::FormDestroy() {
    if (destroyed_) {
        return;
    }
    // Set before the call, so that a hook that throws is not run a second time by the destructor.
    destroyed_ = true;
    controller_.FormDestroy();
}

void TForm1::ConnectHandlers() {
    // Both tables are in label order, and the loop below relies on it: entry 0 belongs to title 1,
    // entry 9 to title 10. A swapped entry would light or play the wrong song without any compile
    // error.
    const std::array<void (TForm1::*)(), 10> moves = {
        &TForm1::Label1MouseMove, &TForm1::Label2MouseMove, &TForm1::Label3MouseMove,
        &TForm1::Label4MouseMove, &TForm1::Label5MouseMove, &TForm1::Label6MouseMove,
        &TForm1::Label7MouseMove, &TForm1::Label8MouseMove, &TForm1::Label9MouseMove,
        &TForm1::Label10MouseMove};
    const std::array<void (TForm1::*)(), 10> clicks = {
        &TForm1::Label1Click, &TForm1::Label2Click, &TForm1::Label3Click, &TForm1::Label4Click,
        &TForm1::Label5Click, &TForm1::Label6Click, &TForm1::Label7Click, &TForm1::Label8Click,
        &TForm1::Label9Click, &TForm1::Label10Click};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        TSkinLabel* title = TitleLabel(static_cast<int>(i) + 1);
        connect(title, &TSkinLabel::MouseMove, this, moves[i]);
        connect(title, &TSkinLabel::Click, this, clicks[i]);
    }
    connect(ui_->lbl_close, &TSkinLabel::MouseMove, this, &TForm1::lbl_closeMouseMove);
    connect(ui_->lbl_cover, &TSkinLabel::MouseMove, this, &TForm1::lbl_coverMouseMove);
    connect(ui_->lbl_info, &TSkinLabel::MouseMove, this, &TForm1::lbl_infoMouseMove);
    connect(ui_->TransImage1, &TTransImage::MouseMove, this, &TForm1::TransImage1MouseMove);
    connect(ui_->lbl_close, &TSkinLabel::Click, this, &TForm1::lbl_closeClick);
    connect(ui_->lbl_cover, &TSkinLabel::Click, this, &TForm1::lbl_coverClick);
    connect(ui_->lbl_info, &TSkinLabel::Click, this, &TForm1::lbl_infoClick);
    connect(ui_->Timer1, &TTimer::Timer, this, &TForm1::Timer1Timer);
}

void TForm1::Timer1Timer() {
    // The tick writes every meter value; Qt hears of each meter's changes once, at its end.
    const TVrUpdateBatch batch{ui_->leftlevel, ui_->rightlevel, ui_->VrSpectrum1, ui_->VrSlider1};
    hollow::RunPlaybackTick(controller_, sound_, *this);
}

// Titles count from 1, the array from 0. The checked at() turns a bad number into
// std::out_of_range: 11 asks for index 10, and 0 wraps round to a huge index.
TSkinLabel* TForm1::TitleLabel(int n) const {
    const std::array<TSkinLabel*, 10> titles = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4,
                                                ui_->Label5, ui_->Label6, ui_->Label7, ui_->Label8,
                                                ui_->Label9, ui_->Label10};
    return titles.at(static_cast<std::size_t>(n - 1));
}

// Returns the ten titles and three commands to the idle colour and switches dragging off. No
// record is kept of which label was lit, so each handler starts from this known state.
void TForm1::ResetHighlight() {
    for (int n = 1; n <= 10; ++n) {
        TitleLabel(n)->setFontColor(kIdle);
    }
    ui_->lbl_close->setFontColor(kIdle);
    ui_->lbl_cover->setFontColor(kIdle);
    ui_->lbl_info->setFontColor(kIdle);
    ui_->TransparentForm1->setDragable(false);
}

// Resetting first keeps at most one label lit; the other order would wipe out the new colour at
// once.
void TForm1::LightTitle(int n) {
    ResetHighlight();
    TitleLabel(n)->setFontColor(kTitleLit);
}

void TForm1::LightCommand(TSkinLabel* label) {
    ResetHighlight();
    label->setFontColor(kCommandLit);
}

void TForm1::Label1MouseMove() {
    LightTitle(1);
}
void TForm1::Label2MouseMove() {
    LightTitle(2);
}
void TForm1::Label3MouseMove() {
    LightTitle(3);
}
void TForm1::Label4MouseMove() {
    LightTitle(4);
}
void TForm1::Label5MouseMove() {
    LightTitle(5);
}
void TForm1::Label6MouseMove() {
    LightTitle(6);
}
void TForm1::Label7MouseMove() {
    LightTitle(7);
}
void TForm1::Label8MouseMove() {
    LightTitle(8);
}
void TForm1::Label9MouseMove() {
    LightTitle(9);
}
void TForm1::Label10MouseMove() {
    LightTitle(10);
}
void TForm1::lbl_closeMouseMove() {
    LightCommand(ui_->lbl_close);
}
void TForm1::lbl_coverMouseMove() {
    LightCommand(ui_->lbl_cover);
}
void TForm1::lbl_infoMouseMove() {
    LightCommand(ui_->lbl_info);
}

// The window can be dragged only while the mouse is over the background picture. Dragging is
// turned on after the reset, which has just turned it off; moving onto a label turns it off again,
// so a press there counts as a click and not as a drag.
void TForm1::TransImage1MouseMove() {
    ResetHighlight();
    ui_->TransparentForm1->setDragable(true);
}

// The click signal is connected to slots without arguments, so each title has its own handler to
// supply its track number.
void TForm1::Label1Click() {
    controller_.SelectTrack(1);
}
void TForm1::Label2Click() {
    controller_.SelectTrack(2);
}
void TForm1::Label3Click() {
    controller_.SelectTrack(3);
}
void TForm1::Label4Click() {
    controller_.SelectTrack(4);
}
void TForm1::Label5Click() {
    controller_.SelectTrack(5);
}
void TForm1::Label6Click() {
    controller_.SelectTrack(6);
}
void TForm1::Label7Click() {
    controller_.SelectTrack(7);
}
void TForm1::Label8Click() {
    controller_.SelectTrack(8);
}
void TForm1::Label9Click() {
    controller_.SelectTrack(9);
}
void TForm1::Label10Click() {
    controller_.SelectTrack(10);
}

// The request goes through the application object where there is one, because RunProgram asks that
// object whether an end was requested before it enters the main loop. Without one, the window
// closes itself and closeEvent does the rest.
void TForm1::lbl_closeClick() {
    if (auto* app = hollow::HollowApplication::Instance()) {
        app->RequestEnd();
    } else {
        close();
    }
}

void TForm1::lbl_coverClick() {
    // The pointer is null until start-up has built the window and again once shutdown has deleted
    // it, which happens before this window goes.
    if (Form2 != nullptr) {
        hollow::ShowWindow(*Form2);
    }
}

void TForm1::lbl_infoClick() {
    if (Form3 != nullptr) {
        hollow::ShowWindow(*Form3);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ends the message loop once the current event is done; the shutdown then hides and
    // destroys the windows, this one last.
    event->ignore();
    // exit() only ends the loop after the current round, which may still hold a due tick.
    ui_->Timer1->setEnabled(false);
    // This 0 is what exec() returns, and so becomes RunProgram's exit code.
    QCoreApplication::exit(0);
}

// The text crosses to the controller as UTF-8, and SetInfoCaption converts it back the same way.
std::string TForm1::TitleCaption(int n) const {
    return TitleLabel(n)->text().toStdString();
}

void TForm1::SetInfoCaption(hollow::InfoLabel label, const std::string& text) {
    // Stays null unless a case matches, and is used unchecked after the switch, so a new InfoLabel
    // value needs a case of its own.
    TSkinLabel* target = nullptr;
    switch (label) {
        case hollow::InfoLabel::Song:
            target = ui_->lbl_song;
            break;
        case hollow::InfoLabel::Tracker:
            target = ui_->lbl_tracker;
            break;
        case hollow::InfoLabel::Time:
            target = ui_->lbl_time;
            break;
        case hollow::InfoLabel::Size:
            target = ui_->lbl_size;
            break;
        case hollow::InfoLabel::Format:
            target = ui_->lbl_format;
            break;
    }
    target->setText(QString::fromStdString(text));
}

void TForm1::MarkPlayingTitle(int n) {
    const int before = playingTitle_;
    // Stored before the events go out, because a screen reader may ask for the titles' state while
    // it handles them. It is also stored when no reader is active, so that one started later finds
    // the right title.
    playingTitle_ = n;
    if (n == before || !QAccessible::isActive()) {
        return;
    }
    // The title that stopped playing loses its selection, the new one gains it; each event
    // carries the item, whose state tells which.
    for (const int title : {before, n}) {
        // Numbers outside 1 to 10 have no label and are passed over. Going from 3 to 4 sends
        // events for Label3 and Label4; going from 0 to 1 sends one for Label1 alone, and
        // TitleLabel is never given the 0.
        if (title >= 1 && title <= 10) {
            QAccessibleEvent changed(TitleLabel(title), QAccessible::Selection);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

// This setter and those below pass values on unchanged, without a range check of their own. When a
// tick calls them, the batch in Timer1Timer gathers the changes they cause.
void TForm1::SetSliderMax(std::int32_t value) {
    ui_->VrSlider1->setMaxValue(value);
}
void TForm1::SetSliderPosition(std::int32_t value) {
    ui_->VrSlider1->setPosition(value);
}
void TForm1::SetLeftLevel(std::int32_t value) {
    ui_->leftlevel->setPosition(value);
}
void TForm1::SetRightLevel(std::int32_t value) {
    ui_->rightlevel->setPosition(value);
}
void TForm1::SetSpectrumColumn(int column, std::int32_t value) {
    ui_->VrSpectrum1->setValue(column, value);
}
