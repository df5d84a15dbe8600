#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "EarlySoundStart.h"
#include "EndSignals.h"
#include "HollowApplication.h"
#include "MprisPlayer.h"
#include "MprisWindowFactory.h"
#include "OpenMptEngine.h"
#include "SessionBus.h"
#include "StartUp.h"
#include "TrackCatalogue.h"

namespace {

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
    // The sound output opens while the toolkit starts; the player's first calls find it ready.
    hollow::OpenMptEngine engine;
    hollow::EarlySoundStart sound(engine, engine);
    hollow::HollowApplication app(argc, argv);
    // Before any file is read: a player already running is shown instead.
    hollow::MprisPlayer mpris;
    const hollow::BusStart bus = hollow::PublishOnSessionBus(mpris);
    if (bus == hollow::BusStart::AnotherPlayerRaised) {
        return 0;
    }
    sound.LoadAhead(hollow::FindTrack(1)->fileName);
    hollow::MprisWindowFactory factory(mpris, sound, bus == hollow::BusStart::Published);
    return hollow::RunProgram(app, sound, factory);
}
