#pragma once

#include <cstdint>

#include "SongTimes.h"
#include "SoundLibrary.h"

namespace hollow {

// Tells whether the album is being heard. Sound comes out while the time heard of the current
// song moves on; it stands still when nothing loaded (every module unloadable) and while the sound
// server is gone, since only the frames the output takes count as heard. Short pauses, such as the
// step from one song to the next, do not count as silence.
class HearingWatch {
  public:
    // Silence is told once nothing has moved for `quietNs`.
    HearingWatch(SongTimes& times, std::int64_t quietNs) : times_(times), quietNs_(quietNs) {}

    // Looks at song `current` (0: none) at `nowNs` (any monotonic clock); answers whether sound
    // is being heard.
    bool Look(MusicHandle current, std::int64_t nowNs);

  private:
    SongTimes& times_;
    const std::int64_t quietNs_;
    MusicHandle lastSong_ = 0;
    std::int64_t lastHeard_ = 0;
    bool everMoved_ = false;
    std::int64_t movedAtNs_ = 0;
};

}  // namespace hollow
