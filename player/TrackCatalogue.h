#pragma once

#include <cstdint>

namespace hollow {

// One row of the album: everything the player knows about a song is fixed here at build time.
struct TrackEntry {
    std::uint8_t number;   // 1..10, also the value kept as the current track number
    const char* title;     // caption of the song's title label
    const char* composer;  // shown in lbl_tracker
    const char* duration;  // shown in lbl_time, never computed
    const char* size;      // shown in lbl_size, never computed
    const char* format;    // shown in lbl_format, "XM" or "IT"
    const char* fileName;  // bare relative module file name
};

inline constexpr int kTrackCount = 10;

// The ten rows in list order.
extern const TrackEntry kTracks[kTrackCount];

// The row numbered n, or nullptr when n is outside 1..10 (0 included).
const TrackEntry* FindTrack(unsigned n);

}  // namespace hollow
