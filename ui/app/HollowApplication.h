#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QApplication>
#include <QIcon>
#include <QString>

#include "ImageFile.h"

class QSocketNotifier;

namespace hollow {

// The application object. Every exception that escapes a hook, an event handler or a timer tick
// is caught here, where Qt dispatches the call, and shown in the error box; the program then
// goes on with the next event.
class HollowApplication : public QApplication {
    Q_OBJECT
  public:
    // Shows a box and returns when the user has dismissed it. Tests replace it so that nothing
    // waits for a person.
    using BoxPresenter = std::function<void(const QString& caption, const QString& text)>;

    HollowApplication(int& argc, char** argv);
    ~HollowApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The title derived from the program file's name.
    QString Title() const { return applicationName(); }

    // The ordinary error box: stop icon, OK, the message with its full stop, captioned with the
    // title; modal to the whole application while ticks go on underneath.
    void ShowError(const QString& message);
    void ShowException(const std::exception_ptr& error);
    // The box of an error that ends the program ("Application Error"); returns the exit code.
    int ShowFatalError(const std::exception_ptr& error);

    // The task bar's button and the title bars of the windows and error boxes: every window,
    // present and to come, gets the program's icon. Called once the main window is built and before
    // anything shows: the main window's native window is made while its layout is built, before
    // its timer is armed, and an icon set by then would go to the window system with it (two
    // copies of a 256-pixel icon, half a megabyte, which the X server must take in first).
    void GiveWindowsTheIcon();

    void SetErrorPresenter(BoxPresenter presenter) { errorPresenter_ = std::move(presenter); }
    void SetFatalPresenter(BoxPresenter presenter) { fatalPresenter_ = std::move(presenter); }

    static HollowApplication* Instance();

    // The one way to end the program: "Exit", the media controls' Quit and the signals that end
    // a program (EndSignals.h) all ask here. EndRequested tells the main window, which closes
    // whichever message loop runs (an error box's included).
    void RequestEnd();
    // True once the end has been asked for; start-up then shows no window.
    bool EndWasRequested() const { return endRequested_; }
    // The run the request ended is over (tests run the program more than once).
    void EndServed() { endRequested_ = false; }

    static constexpr int kExitFatal = 1;
    static constexpr int kExitSoundRefused = 2;

  signals:
    // The end was asked for; emitted by whichever message loop runs at the time.
    void EndRequested();

  private:
    BoxPresenter errorPresenter_;
    BoxPresenter fatalPresenter_;
    QIcon icon_;  // decoded as the application starts, given to the windows later
    // The skin's pictures, decoded while the application sets itself up and the main window is
    // being built; started as soon as the toolkit is (image reading needs it).
    ImageFilesAhead skinPictures_;
    std::unique_ptr<QSocketNotifier> endSignals_;
    bool endRequested_ = false;
};

// The standard presenter: a critical message box with a single OK, modal to the whole program
// (Qt makes no difference between application-modal and task-modal).
void ShowCriticalBox(const QString& caption, const QString& text);

}  // namespace hollow
