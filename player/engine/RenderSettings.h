#pragma once

namespace openmpt {
class module;
}

namespace hollow {

// Applies the player's playback and render settings to a freshly loaded module: its main song
// once, stopping dead at the end, 8-tap interpolation, full stereo separation, default volume
// ramping. The player, the album's mastering and the album's loudness check all render through
// this, so what is measured is what is heard.
void ApplyPlayerSettings(openmpt::module& module);

}  // namespace hollow
