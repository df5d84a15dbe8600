#include <chrono>
#include <cstdio>
#include <cstring>

#include "AccessibleFactory.h"
#include "DesktopPresence.h"
#include "EndSignals.h"
#include "HollowApplication.h"
#include "MprisWindowFactory.h"
#include "OpenMptEngine.h"
#include "SessionBus.h"
#include "StartUp.h"
#include "TrackCatalogue.h"

namespace {

// A bus that has answered tells at once whether another player runs; this is only how long a
// loaded machine may take for it.
constexpr std::chrono::milliseconds kOnePlayerCheckLimit{2000};

// The one option the player takes; it answers without opening a window or a sound device.
bool AsksForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The steps below, and why each comes where it does, are told in StartUp.h.
    hollow::ShareOneMallocArena();
    if (AsksForVersion(argc, argv)) {
        std::printf("Hollowdisk %s\n", HOLLOW_VERSION);
        return 0;
    }
    hollow::CatchEndSignals();
    hollow::SessionBus bus;
    hollow::OpenMptEngine engine;
    engine.StartOutputEarly(hollow::FindTrack(1)->fileName);
    hollow::HollowApplication app(argc, argv);
    hollow::InstallAccessibleFactory();
    hollow::DesktopPresence desktop(engine);
    bus.Publish(desktop.Player(), [&desktop](const QDBusConnection& connection, bool published) {
        desktop.Connected(connection, published);
    });
    if (bus.Outcome(kOnePlayerCheckLimit) == hollow::BusStart::AnotherPlayerRaised) {
        bus.Close();
        return 0;
    }
    hollow::MprisWindowFactory factory(desktop);
    const int code = hollow::RunProgram(app, engine, factory);
    desktop.End();
    bus.Close();
    return code;
}
