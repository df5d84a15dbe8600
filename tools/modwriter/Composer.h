#pragma once

#include "Module.h"
#include "SongSheet.h"

namespace hollow::mod {

// Composes the song: arranges the sections, writes every part into patterns, fits the tempo
// and the ending so the song lasts SongSheet::seconds. Throws std::invalid_argument when the
// description cannot be fitted.
Module Compose(const SongSheet& sheet);

// Playing time of a module that keeps one speed and tempo and plays each order once.
double PlainSeconds(const Module& module);

}  // namespace hollow::mod
