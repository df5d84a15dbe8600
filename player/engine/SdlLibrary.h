#pragma once

#include <SDL.h>

#include <string>

namespace hollow {

// SDL2, loaded the first time its audio is wanted rather than with the program. Where a
// PulseAudio server answers, the player never calls SDL, and the library, with the display, input
// and sound libraries it links, would only sit in memory (about 1.6 MB of resident pages).
// Once loaded it stays for the life of the process.
struct SdlLibrary {
    // The name every SDL 2 release is linked by (its ABI has not changed within SDL 2).
    static constexpr const char* kSoname = "libSDL2-2.0.so.0";

    // The loaded library, loading it now if it is not yet; nullptr, with the cause in `reason`,
    // when it cannot be loaded. Safe from any thread.
    static const SdlLibrary* Load(std::string* reason);
    // Frees the calling thread's SDL error buffer; nothing to do where SDL was never loaded.
    static void ReleaseThreadState();

    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&::SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&::SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&::SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;
};

}  // namespace hollow
