#pragma once

namespace hollow {

// The one rate the player's sound runs at, in frames per second: the controller asks the sound
// library for it, the engine renders and measures at it, and every tool and test that must
// hear what the player hears renders at it too.
inline constexpr int kOutputRate = 44100;

}  // namespace hollow
