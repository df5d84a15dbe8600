#pragma once

#include <cstdint>

#include "SoundLibrary.h"

namespace hollow {

// Times a sound library can tell about a loaded module beyond what the player's tick needs:
// what desktop media controls show as a song's length and progress.
class SongTimes {
  public:
    static constexpr std::int64_t kUnknown = -1;

    virtual ~SongTimes() = default;

    // How long the module plays once through, in microseconds; kUnknown for 0 or an unknown
    // handle.
    virtual std::int64_t MusicDurationMicroseconds(MusicHandle handle) = 0;
    // How much of the module has come out of the speakers since it was started, in
    // microseconds; 0 before it sounds and for 0 or an unknown handle.
    virtual std::int64_t MusicHeardMicroseconds(MusicHandle handle) = 0;
};

}  // namespace hollow
