#include "QuietAlsa.h"

#include <dlfcn.h>

namespace hollow {
namespace {

extern "C" void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                                  int /*err*/, const char* /*fmt*/, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

void SilenceAlsaMessages() {
    // Only if SDL already loaded it: we never pull ALSA in ourselves.
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) {
        return;
    }
    if (auto set = reinterpret_cast<SetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&IgnoreAlsaMessage);
    }
    ::dlclose(alsa);
}

}  // namespace hollow
