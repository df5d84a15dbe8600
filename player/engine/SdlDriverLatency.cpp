#include "SdlDriverLatency.h"

#include <string_view>

#include "AudioOutput.h"

namespace hollow {

int SdlPeriodFrames(const char* driver) {
    const std::string_view name = driver != nullptr ? driver : "";
    if (name == "alsa") {
        // SDL writes a period into a device buffer of two and waits for room: what the device
        // holds is the cushion, one to two periods, about 90 to 190 ms here.
        return 4 * AudioOutput::kPeriodFrames;
    }
    // PipeWire: SDL hands the graph a whole period each time it has drained the last, so a larger
    // period makes callbacks rarer without ever holding more in hand, and the sound of a period
    // then reaches the speaker at no one delay the meters could follow. JACK: the server's own
    // period, which SDL takes whatever is asked. Dummy and disk: nothing to guard against.
    return AudioOutput::kPeriodFrames;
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
