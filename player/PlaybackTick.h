#pragma once

#include <cstdint>

#include "PlayerController.h"
#include "PlayerSink.h"
#include "SoundLibrary.h"

namespace hollow {

inline constexpr int kSpectrumColumns = 16;
// The buffer the tick hands to a kDataFft256 request: as long as the 256-point transform the
// request names, although only its first 128 entries (the magnitudes) are filled and only the
// first kSpectrumColumns are read. Sized by the request rather than by what one library fills,
// no library answering it can write past the end.
inline constexpr int kFftBufferLength = 256;
inline constexpr int kTickIntervalMs = 30;

// Turns one FFT magnitude into a spectrum column value: m * 100 rounded to nearest (ties to
// even); NaN and products of magnitude 2^63 or more give 0; the low 32 bits as a signed number;
// negatives become 0 and anything above 100 becomes 99 (100 itself stays).
std::int32_t SpectrumColumnValue(float magnitude);

// One 30 ms tick: while the current module plays, copies levels, position and the first 16 FFT
// magnitudes into the sink; when nothing plays, advances to the next song instead.
void RunPlaybackTick(PlayerController& controller, SoundLibrary& sound, PlayerSink& sink);

}  // namespace hollow
