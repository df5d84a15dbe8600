#pragma once

#include <cstdint>

namespace hollow {

// How long a frame takes from SDL's callback that renders it to the speaker, for a device of
// `driver` whose callback fills `periodFrames` frames. SDL cannot tell, so this is what each
// driver's buffering makes it (measured against a recording of a null sink's monitor).
std::int64_t EstimatedLatencyFrames(const char* driver, int periodFrames);

}  // namespace hollow
