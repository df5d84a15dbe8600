#include "ModuleFile.h"

#include <sys/stat.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstdio>
#include <exception>
#include <map>
#include <ostream>
#include <vector>

namespace hollow {
namespace {

// libopenmpt reports loader warnings to a stream; the player has nowhere to show them.
std::ostream& SilentLog() {
    static std::ostream silent(nullptr);
    return silent;
}

bool ReadWholeFile(const std::string& fileName, std::vector<std::byte>* bytes,
                   std::string* reason) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        *reason = "no such file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        *reason = "cannot open";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(info.st_size));
    const std::size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *reason = "read error";
        return false;
    }
    bytes->resize(got);
    if (bytes->empty()) {
        *reason = "empty file";
        return false;
    }
    return true;
}

}  // namespace

void ApplyPlayerSettings(openmpt::module& module) {
    module.select_subsong(0);
    module.set_repeat_count(0);
    module.ctl_set_text("play.at_end", "stop");
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
    module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
}

std::unique_ptr<openmpt::module> LoadModuleFile(const std::string& fileName, std::string* reason) {
    try {
        std::vector<std::byte> bytes;
        if (!ReadWholeFile(fileName, &bytes, reason)) {
            return nullptr;
        }
        auto module = std::make_unique<openmpt::module>(bytes, SilentLog());
        ApplyPlayerSettings(*module);
        return module;
    } catch (const std::exception& error) {
        *reason = error.what();
    } catch (...) {
        *reason = "unknown failure";
    }
    return nullptr;
}

}  // namespace hollow
