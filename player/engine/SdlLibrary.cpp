#include "SdlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace hollow {
namespace {

SdlLibrary library;
std::atomic<bool> loaded{false};
std::mutex loading;

template <typename Function>
bool Find(void* handle, const char* name, Function& slot, std::string* reason) {
    slot = reinterpret_cast<Function>(::dlsym(handle, name));
    if (slot == nullptr) {
        *reason = std::string("cannot use ") + SdlLibrary::kSoname + ": it lacks " + name;
        return false;
    }
    return true;
}

bool FindAll(void* handle, SdlLibrary& sdl, std::string* reason) {
    return Find(handle, "SDL_SetHint", sdl.SetHint, reason) &&
           Find(handle, "SDL_InitSubSystem", sdl.InitSubSystem, reason) &&
           Find(handle, "SDL_QuitSubSystem", sdl.QuitSubSystem, reason) &&
           Find(handle, "SDL_GetError", sdl.GetError, reason) &&
           Find(handle, "SDL_OpenAudioDevice", sdl.OpenAudioDevice, reason) &&
           Find(handle, "SDL_GetCurrentAudioDriver", sdl.GetCurrentAudioDriver, reason) &&
           Find(handle, "SDL_PauseAudioDevice", sdl.PauseAudioDevice, reason) &&
           Find(handle, "SDL_LockAudioDevice", sdl.LockAudioDevice, reason) &&
           Find(handle, "SDL_UnlockAudioDevice", sdl.UnlockAudioDevice, reason) &&
           Find(handle, "SDL_CloseAudioDevice", sdl.CloseAudioDevice, reason) &&
           Find(handle, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus, reason) &&
           Find(handle, "SDL_TLSCleanup", sdl.TLSCleanup, reason);
}

}  // namespace

const SdlLibrary* SdlLibrary::Load(std::string* reason) {
    if (loaded.load(std::memory_order_acquire)) {
        return &library;
    }
    const std::lock_guard lock(loading);
    if (loaded.load(std::memory_order_relaxed)) {
        return &library;
    }
    void* handle = ::dlopen(SdlLibrary::kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        *reason =
            std::string("cannot load ") + SdlLibrary::kSoname + ": " + (error ? error : "unknown");
        return nullptr;
    }
    SdlLibrary found;
    if (!FindAll(handle, found, reason)) {
        ::dlclose(handle);
        return nullptr;
    }
    library = found;
    loaded.store(true, std::memory_order_release);
    return &library;
}

void SdlLibrary::ReleaseThreadState() {
    if (loaded.load(std::memory_order_acquire)) {
        library.TLSCleanup();
    }
}

}  // namespace hollow
