#pragma once

#include <memory>
#include <string>

namespace openmpt {
class module;
}

namespace hollow {

// Loads a module file, resolved against the working directory, set up to play its main song
// once and stop dead at its end, with the render settings the player always uses. Answers null
// (and why in `reason`) for a missing, unreadable or unrecognised file; never throws.
std::unique_ptr<openmpt::module> LoadModuleFile(const std::string& fileName, std::string* reason);

// Applies the player's playback and render settings to a freshly loaded module. Shared with the
// benchmark so both render exactly alike.
void ApplyPlayerSettings(openmpt::module& module);

}  // namespace hollow
