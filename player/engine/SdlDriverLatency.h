#pragma once

#include <cstdint>

namespace hollow {

// How many frames SDL's callback renders at a time on `driver`: deeper where a deeper period
// gives a deeper cushion. SDL 2 cannot drop what a device has queued, so a song the user changes
// to waits behind it; a busy machine's stalls weigh more.
int SdlPeriodFrames(const char* driver);

// How long a frame takes from SDL's callback that renders it to the speaker, for a device of
// `driver` whose callback fills `periodFrames` frames. SDL cannot tell, so this is what each
// driver's buffering makes it (measured against a recording of a null sink's monitor).
std::int64_t EstimatedLatencyFrames(const char* driver, int periodFrames);

}  // namespace hollow
