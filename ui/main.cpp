#include "HollowApplication.h"
#include "MprisPlayer.h"
#include "MprisWindowFactory.h"
#include "OpenMptEngine.h"
#include "SessionBus.h"
#include "StartUp.h"

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    // Before any sound is opened or file read: a player already running is shown instead.
    hollow::MprisPlayer mpris;
    const hollow::BusStart bus = hollow::PublishOnSessionBus(mpris);
    if (bus == hollow::BusStart::AnotherPlayerRaised) {
        return 0;
    }
    hollow::OpenMptEngine sound;
    hollow::MprisWindowFactory factory(mpris, sound, bus == hollow::BusStart::Published);
    return hollow::RunProgram(app, sound, factory);
}
