#include "HollowApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>

#include "ApplicationTitle.h"
#include "EndSignals.h"
#include "ErrorText.h"
#include "Errors.h"
#include "ImageFile.h"
#include "Platform.h"
#include "SkinFonts.h"
#include "SkinResources.h"

namespace hollow {
namespace {

// Every picture of the skin, largest first: the decoding thread starts on the one that takes
// longest, while the application reads the icon it needs at once itself. The skin's resources
// are made available here, once, for the whole program (start-up plan, step 4: StartUp.h).
QStringList SkinPictures() {
    LoadSkinResources();
    QStringList files;
    const QDir skin(QStringLiteral(":/skin"));
    for (const QFileInfo& picture : skin.entryInfoList(QDir::Files, QDir::Size)) {
        files << picture.filePath();
    }
    return files;
}

}  // namespace

void ShowCriticalBox(const QString& caption, const QString& text) {
    // Owned by the application, not by a window: every other window is blocked while it is up.
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // A message is text, never markup, whatever characters it holds.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

HollowApplication::HollowApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      errorPresenter_(ShowCriticalBox),
      fatalPresenter_(ShowCriticalBox),
      skinPictures_(SkinPictures()) {
    // The title is the application's name (WM_CLASS, the main window's caption, the error box's
    // caption). It is deliberately not the display name: Qt appends that to every window title,
    // and the Info and Cover windows are captioned "Info" and "Cover" alone.
    setApplicationName(TitleFromProgramPath(applicationFilePath()));
    // The program's app id, the installed desktop entry's name: Wayland docks find the icon and
    // name through it (X11 ones through the entry's StartupWMClass, the WM_CLASS above).
    setDesktopFileName(QStringLiteral(HOLLOW_APP_ID));
    Platform::Current().PrepareFirstWindow();
    // Only the main window's close ends the program; hiding the last visible window does not.
    setQuitOnLastWindowClosed(false);
    RegisterSkinFonts();
    // Decoded now, while the picture thread decodes the skin; the windows get it later.
    icon_ = QIcon(QPixmap::fromImage(ReadImageFile(QStringLiteral(":/skin/icon.png"))));
    if (EndSignalsDescriptor() >= 0) {
        endSignals_ =
            std::make_unique<QSocketNotifier>(EndSignalsDescriptor(), QSocketNotifier::Read);
        connect(endSignals_.get(), &QSocketNotifier::activated, this, [this] {
            if (TakeEndSignals()) {
                RequestEnd();
            }
        });
    }
}

HollowApplication::~HollowApplication() = default;

void HollowApplication::RequestEnd() {
    endRequested_ = true;
    emit EndRequested();
}

void HollowApplication::GiveWindowsTheIcon() {
    setWindowIcon(icon_);
}

HollowApplication* HollowApplication::Instance() {
    return qobject_cast<HollowApplication*>(QCoreApplication::instance());
}

bool HollowApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

void HollowApplication::ShowError(const QString& message) {
    errorPresenter_(Title(), WithFullStop(message));
}

void HollowApplication::ShowException(const std::exception_ptr& error) {
    ShowError(DescribeException(error).message);
}

int HollowApplication::ShowFatalError(const std::exception_ptr& error) {
    const ErrorReport report = DescribeException(error);
    const QString module = QFileInfo(applicationFilePath()).fileName();
    fatalPresenter_(QStringLiteral("Application Error"),
                    FatalErrorText(report.className, module, report.address, report.message));
    return kExitFatal;
}

}  // namespace hollow
