#pragma once

#include "DesktopPresence.h"
#include "StartUp.h"

namespace hollow {

// Builds the program's windows and hands the main window's controller to the desktop as soon as
// it exists, before the first song starts, and the album's name once the Info window has read
// the readme.
class MprisWindowFactory : public WindowFactory {
  public:
    explicit MprisWindowFactory(DesktopPresence& desktop) : desktop_(desktop) {}

    TForm1* CreateForm1(SoundLibrary& sound) override;
    TForm3* CreateForm3() override;

  private:
    DesktopPresence& desktop_;
};

}  // namespace hollow
