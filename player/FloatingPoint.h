#pragma once

namespace hollow {

// Puts the calling thread's floating-point unit into the state the player relies on: every
// exception masked, rounding to nearest with ties to even, and (on x87) 64-bit precision.
// Threads started afterwards inherit it, which is why this runs before the sound library starts.
void UseDefaultFloatingPointState();

}  // namespace hollow
