#include "SystemOutput.h"

#include <cstdlib>
#include <string_view>

namespace hollow {
namespace {

// Whether SDL_AUDIODRIVER leaves the choice of a PulseAudio server to the program.
bool PulseAudioAllowed(const char* sdlAudioDriver) {
    const std::string_view driver = sdlAudioDriver != nullptr ? sdlAudioDriver : "";
    return driver.empty() || driver == "pulseaudio" || driver == "pulse";
}

}  // namespace

bool SystemOutput::Open(int rate, std::string* reason) {
    Close();
    if (PulseAudioAllowed(std::getenv("SDL_AUDIODRIVER"))) {
        if (pulse_.Open(rate, reason)) {
            active_.store(&pulse_);
            return true;
        }
        // A server that answers but cannot play yet (one just started, its sink not there) is
        // tried again later, rather than reached through SDL's driver for it.
        if (pulse_.ServerAnswered()) {
            return false;
        }
    }
    if (sdl_.Open(rate, reason)) {
        active_.store(&sdl_);
        return true;
    }
    return false;
}

void SystemOutput::Close() {
    if (AudioOutput* active = active_.exchange(nullptr)) {
        active->Close();
    }
}

bool SystemOutput::IsLost() const {
    const AudioOutput* active = Active();
    return active != nullptr && active->IsLost();
}

bool SystemOutput::NeedsWatching() const {
    const AudioOutput* active = Active();
    return active != nullptr && active->NeedsWatching();
}

std::string SystemOutput::Name() const {
    const AudioOutput* active = Active();
    return active != nullptr ? active->Name() : "";
}

}  // namespace hollow
