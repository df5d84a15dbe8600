#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "AccessibleFactory.h"
#include "DesktopPresence.h"
#include "EarlySoundStart.h"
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
    // One malloc arena for all threads. By default each thread that allocates gets one of its own
    // (up to eight per core), and what a thread frees stays resident in its arena, out of the
    // others' reach; the player's threads allocate little and seldom at the same moment.
    ::mallopt(M_ARENA_MAX, 1);
    if (AsksForVersion(argc, argv)) {
        std::printf("Hollowdisk %s\n", HOLLOW_VERSION);
        return 0;
    }
    hollow::CatchEndSignals();
    // The bus is looked for while everything else starts.
    hollow::SessionBus bus;
    // The sound output opens while the toolkit starts; the player's first calls find it ready.
    hollow::OpenMptEngine engine;
    hollow::EarlySoundStart sound(engine, engine);
    hollow::HollowApplication app(argc, argv);
    hollow::InstallAccessibleFactory();
    hollow::DesktopPresence desktop(sound);
    bus.Publish(desktop.Player(), [&desktop](const QDBusConnection& connection, bool published) {
        desktop.Connected(connection, published);
    });
    // Before any file is read: a player already running is shown instead.
    if (bus.Outcome(kOnePlayerCheckLimit) == hollow::BusStart::AnotherPlayerRaised) {
        bus.Close();
        return 0;
    }
    sound.LoadAhead(hollow::FindTrack(1)->fileName);
    hollow::MprisWindowFactory factory(desktop);
    const int code = hollow::RunProgram(app, sound, factory);
    desktop.End();
    bus.Close();
    return code;
}
