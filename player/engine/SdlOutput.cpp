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
    // No changes allowed: SDL converts to whatever the device really takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    if (device_ == 0) {
        *reason = std::string("cannot open the default sound output (") +
                  (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no driver") +
                  "): " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    periodFrames_ = granted.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlOutput::Close() {
    if (device_ == 0) {
        return;
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::IsLost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlOutput::Lock() {
    if (device_ != 0) {
        SDL_LockAudioDevice(device_);
    }
}

void SdlOutput::Unlock() {
    if (device_ != 0) {
        SDL_UnlockAudioDevice(device_);
    }
}

void SDLCALL SdlOutput::Callback(void* self, Uint8* stream, int bytes) {
    auto* output = static_cast<SdlOutput*>(self);
    output->source_.Render(reinterpret_cast<float*>(stream),
                           bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace hollow
