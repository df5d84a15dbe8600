#include "SdlDriverLatency.h"

#include <string_view>

#include "AudioOutput.h"

namespace hollow {

int SdlPeriodFrames(const char* driver) {
    const std::string_view name = driver != nullptr ? driver : "";
    if (name == "dummy" || name == "disk" || name == "jack") {
        // Nothing to guard against, or (JACK) the server's own period, which SDL takes whatever
        // is asked.
        return AudioOutput::kPeriodFrames;
    }
    // PulseAudio keeps one period in the server, ALSA two, PipeWire about one beyond the graph's
    // quantum; about 85 ms at 48 kHz outlasts the stalls a loaded machine makes, and stays well
    // inside both PipeWire's largest quantum (8192 frames) and the half second after which a
    // silent device counts as lost.
    return 4 * AudioOutput::kPeriodFrames;
}

std::int64_t EstimatedLatencyFrames(const char* driver, int periodFrames) {
    const std::string_view name = driver != nullptr ? driver : "";
    if (name == "dummy" || name == "disk") {
        return 0;  // nothing between the callback and the "speaker"
    }
    if (name == "pulseaudio") {
        // SDL keeps the server's buffer at one period and refills it when half of it has been
        // played; a fresh period then waits behind the other half plus the server's mixing.
        return periodFrames * 3 / 4;
    }
    if (name == "pipewire") {
        // SDL's PipeWire stream asks for a period ahead of the graph, which pulls it in pieces:
        // a fresh period waits about two thirds of one (meters 8 ms late with a whole period).
        return periodFrames * 2 / 3;
    }
    // ALSA and the rest: the device holds two periods and asks for one when it is free, so a
    // fresh period waits behind the one playing.
    return periodFrames;
}

}  // namespace hollow
