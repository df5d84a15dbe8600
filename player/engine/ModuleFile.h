#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace openmpt {
class module;
}

namespace hollow {

// The largest module file the player opens: well over twice the album's largest song (6.4 MB).
// Anything bigger (a disk image or a sparse file left in a song's place) is refused from its size
// alone, before a byte is read, so that loading stays bounded in memory and in time: libopenmpt
// takes up to a few tenths of a second over 16 MiB that are mostly padding, and its time grows
// with the size.
constexpr std::int64_t kLargestModuleBytes = std::int64_t{16} << 20;

// Loads a module file, resolved against the working directory, set up to play its main song
// once and stop dead at its end, with the render settings the player always uses. Answers null
// (and why in `reason`) for a missing, unreadable, oversized or unrecognised file; never throws.
// An oversized file is also named on stderr, once per file name, as it is the one refusal a
// user can act on.
std::unique_ptr<openmpt::module> LoadModuleFile(const std::string& fileName, std::string* reason);

// The same for a module already in memory (the bytes are only read during the call).
std::unique_ptr<openmpt::module> LoadModuleBytes(const void* bytes, std::size_t size,
                                                 std::string* reason);

}  // namespace hollow
