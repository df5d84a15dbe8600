#include "SdlOutput.h"

#include "QuietAlsa.h"

namespace hollow {

bool SdlOutput::Open(int rate, std::string* reason) {
    Close();
    // The program owns its signals; SDL must not install handlers of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *reason = std::string("no audio driver: ") + SDL_GetError();
        return false;
    }
    SilenceAlsaMessages();
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kPeriodFrames;
    wanted.callback = &SdlOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec granted{};
    // No changes allowed: SDL converts to whatever the device really takes. The device opens
    // paused, so the callback runs only once it is published below.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    if (device == 0) {
        *reason = std::string("cannot open the default sound output (") +
                  (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no driver") +
                  "): " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    periodFrames_.store(granted.samples);
    const std::lock_guard<std::mutex> swap(swap_);
    device_.store(device);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlOutput::Close() {
    SDL_AudioDeviceID device = 0;
    {
        // Withdrawn first and stopped under its lock, so that nobody locks it any more and the
        // callback has run for the last time; closing, which may wait for the server, follows.
        const std::lock_guard<std::mutex> swap(swap_);
        device = device_.exchange(0);
        if (device == 0) {
            return;
        }
        SDL_LockAudioDevice(device);
        SDL_PauseAudioDevice(device, 1);
        SDL_UnlockAudioDevice(device);
    }
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::IsLost() const {
    const SDL_AudioDeviceID device = device_.load();
    return device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void SdlOutput::Lock() {
    swap_.lock();
    if (const SDL_AudioDeviceID device = device_.load(); device != 0) {
        SDL_LockAudioDevice(device);
    }
}

void SdlOutput::Unlock() {
    if (const SDL_AudioDeviceID device = device_.load(); device != 0) {
        SDL_UnlockAudioDevice(device);
    }
    swap_.unlock();
}

void SDLCALL SdlOutput::Callback(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<SdlOutput*>(self);
    output->source_.Render(reinterpret_cast<float*>(stream),
                           bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace hollow
