#pragma once

#include "MprisPlayer.h"
#include "SongTimes.h"
#include "StartUp.h"

namespace hollow {

// Builds the program's windows and hands the main window to the desktop's media controls as
// soon as it exists, before the first song starts.
class MprisWindowFactory : public WindowFactory {
  public:
    // With `onBus` false the windows are built as ever and nothing is told to the desktop.
    MprisWindowFactory(MprisPlayer& player, SongTimes& times, bool onBus)
        : player_(player), times_(times), onBus_(onBus) {}

    TForm1* CreateForm1(SoundLibrary& sound) override;

  private:
    MprisPlayer& player_;
    SongTimes& times_;
    bool onBus_;
};

}  // namespace hollow
