#pragma once

#include <vector>

#include "SongSheet.h"

namespace hollow::mod {

// The ten songs of the album in list order (file name, format, playing time and the music).
std::vector<SongSheet> AlbumSongs();

}  // namespace hollow::mod
