#include "SdlOutput.h"

#include <chrono>

#include "QuietAlsa.h"
#include "SdlDriverLatency.h"
#include "SdlLibrary.h"

namespace hollow {
namespace {

// A device that has taken sound and then asks for none for this long while it plays has lost its
// server: SDL's PipeWire driver stops calling back without a word when the server goes. About
// five of its deepest periods, far beyond a busy machine's scheduling delays.
constexpr std::int64_t kDroughtNs = 500'000'000;
// Before its first callback a device gets longer: a fresh PulseAudio null sink may hold a new
// stream for about two seconds.
constexpr std::int64_t kFirstCallbackGraceNs = 4'000'000'000;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool SdlOutput::Open(int rate, std::string* reason) {
    Close();
    const SdlLibrary* sdl = SdlLibrary::Load(reason);
    if (sdl == nullptr) {
        return false;
    }
    sdl_ = sdl;
    // The program owns its signals; SDL must not install handlers of its own.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *reason = std::string("no audio driver: ") + sdl->GetError();
        return false;
    }
    SilenceAlsaMessages();
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(SdlPeriodFrames(sdl->GetCurrentAudioDriver()));
    wanted.callback = &SdlOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec granted{};
    // No changes allowed: SDL converts to whatever the device really takes. The device opens
    // paused, so the callback runs only once it is published below.
    const SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    const char* driver = sdl->GetCurrentAudioDriver();
    if (device == 0) {
        *reason = std::string("cannot open the default sound output (") +
                  (driver != nullptr ? driver : "no driver") + "): " + sdl->GetError();
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    latencyFrames_.store(EstimatedLatencyFrames(driver, granted.samples));
    driver_.store(driver);
    lastCallbackNs_.store(0);
    openedNs_.store(NowNs());
    device_.store(device);
    sdl->PauseAudioDevice(device, 0);
    return true;
}

void SdlOutput::Close() {
    const SDL_AudioDeviceID device = device_.exchange(0);
    if (device == 0) {
        return;
    }
    // Stopped under SDL's own lock, so the callback has run for the last time; closing, which may
    // wait for the server, follows. Only this thread ever waits for SDL's lock.
    sdl_->LockAudioDevice(device);
    sdl_->PauseAudioDevice(device, 1);
    sdl_->UnlockAudioDevice(device);
    sdl_->CloseAudioDevice(device);
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::IsLost() const {
    const SDL_AudioDeviceID device = device_.load();
    if (device == 0) {
        return false;
    }
    if (sdl_->GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
        return true;
    }
    const std::int64_t last = lastCallbackNs_.load();
    const std::int64_t now = NowNs();
    return last == 0 ? now - openedNs_.load() > kFirstCallbackGraceNs : now - last > kDroughtNs;
}

std::string SdlOutput::Name() const {
    const char* driver = driver_.load();
    return driver != nullptr ? driver : "";
}

void SDLCALL SdlOutput::Callback(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<SdlOutput*>(self);
    output->lastCallbackNs_.store(NowNs(), std::memory_order_relaxed);
    output->source_.Render(reinterpret_cast<float*>(stream),
                           bytes / static_cast<int>(2 * sizeof(float)),
                           output->latencyFrames_.load(std::memory_order_relaxed));
}

}  // namespace hollow
