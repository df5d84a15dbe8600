#pragma once

// The start-up plan: what runs when, and why. Every step was measured on the way from launch to
// the first sound, or in the program's resident memory, and earned its place.
//
// In main, before the toolkit:
//  1. ShareOneMallocArena: all threads allocate from one arena. Each thread would get an arena
//     of its own otherwise, and what it frees stays resident there.
//  2. SessionBus starts looking for the bus on a thread; the answer is wanted only at step 5.
//  3. OpenMptEngine::StartOutputEarly opens the sound output on a thread, then loads song one
//     there: the sound server takes tens of milliseconds to answer, and the module as long to
//     load, spent starting the toolkit and building the main window instead. The player's create
//     hook (step 7) waits for that thread; its first tick plays the song loaded.
// The application object (HollowApplication):
//  4. makes the skin's resources available once (LoadSkinResources) and starts decoding the
//     skin's pictures, largest first, on a thread of its own (ImageFilesAhead): the main window
//     takes them with TakeImageFile when its layout asks for them. Stored uncompressed, each
//     picture's pages in the program file are given back once decoded (ReadImageFile).
//     Where a Wayland compositor draws window frames, Qt's EGL buffer integration is kept from
//     loading (LeaveFramesToTheCompositor, CompositorFrames.cpp): it would double the memory.
//     The icon is read meanwhile, on this thread.
// Back in main:
//  5. A player already running is raised instead, before the readme is read or a window built.
// RunProgram, below:
//  6. The main window is built (its timer armed), then gets the icon.
//  7. LookUpFontsAhead: the desktop's fonts are looked up on a thread while the create hook
//     starts the sound, so the first label to measure its text finds them ready.
//  8. The Info and Cover windows are built hidden; Info reads readme.nfo (its text box waits
//     until the window is first opened).
//  9. The main window shows; LoadLabelFontsOnFirstRound loads its labels' fonts as the loop
//     starts, while the window system maps the window, so its first paint is short.
// While the album plays, OpenMptEngine gives the memory of freed songs back to the system
// (malloc_trim), so that a player left running keeps a steady size.

#include <string>
#include <thread>

#include "HollowApplication.h"
#include "SoundLibrary.h"

class TForm1;
class TForm2;
class TForm3;

namespace hollow {

// Step 1 of the plan: one malloc arena for every thread. First thing in main.
void ShareOneMallocArena();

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
