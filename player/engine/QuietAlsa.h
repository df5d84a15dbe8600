#pragma once

namespace hollow {

// ALSA prints its own complaints straight to standard error when it finds no card, which would
// bury the single line the program prints when it has to halt. When SDL has loaded ALSA, this
// turns those prints off; the cause still reaches us through SDL_GetError.
void SilenceAlsaMessages();

}  // namespace hollow
