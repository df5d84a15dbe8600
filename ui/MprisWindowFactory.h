#pragma once

#include "DesktopPresence.h"
#include "StartUp.h"

namespace hollow {

// Builds the program's windows and hands the main window to the desktop as soon as it exists,
// before the first song starts.
class MprisWindowFactory : public WindowFactory {
  public:
    explicit MprisWindowFactory(DesktopPresence& desktop) : desktop_(desktop) {}

    TForm1* CreateForm1(SoundLibrary& sound) override;

  private:
    DesktopPresence& desktop_;
};

}  // namespace hollow
