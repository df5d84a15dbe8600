#include "HearingWatch.h"

namespace hollow {

bool HearingWatch::Look(MusicHandle current, std::int64_t nowNs) {
    // No song, no question: the library is not even asked (it may still be starting).
    const std::int64_t heard = current == 0 ? 0 : times_.MusicHeardMicroseconds(current);
    if (heard > 0 && (current != lastSong_ || heard != lastHeard_)) {
        everMoved_ = true;
        movedAtNs_ = nowNs;
    }
    lastSong_ = current;
    lastHeard_ = heard;
    return everMoved_ && nowNs - movedAtNs_ < quietNs_;
}

}  // namespace hollow
