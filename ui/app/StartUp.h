#pragma once

#include <string>

#include "HollowApplication.h"
#include "SoundLibrary.h"

class TForm1;
class TForm2;
class TForm3;

namespace hollow {

// Builds the program's windows. Tests replace it to make a window's building fail.
class WindowFactory {
  public:
    virtual ~WindowFactory() = default;
    virtual TForm1* CreateForm1(SoundLibrary& sound);
    virtual TForm2* CreateForm2();
    virtual TForm3* CreateForm3();
};

// The program from start-up to shutdown: creates Form1, runs its create hook, creates Form2
// and Form3 (hidden), runs Form3's create hook, shows Form1 and runs the message loop until the
// main window is closed; then hides every window and destroys Form3, Form2 and Form1 in that
// order. Answers the exit code: 0 after a normal end, 1 when a window could not be built, 2
// when the sound library refused to start (then no window is shown and nothing is read).
int RunProgram(HollowApplication& app, SoundLibrary& sound, WindowFactory& factory);
int RunProgram(HollowApplication& app, SoundLibrary& sound);

// The one line printed on standard error when the sound library refuses to start.
std::string HaltMessage(const QString& title, const SoundLibrary& sound);

}  // namespace hollow
