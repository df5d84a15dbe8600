#pragma once

#include <cstdint>
#include <string>

namespace hollow {

// 32-bit handle of a loaded module; 0 means none or a failed load.
using MusicHandle = std::uint32_t;

// The eleven operations the player needs from a sound library. Every value is 32 bits wide, as
// the player stores and forwards them unchecked. Implementations never throw through this
// interface and every call comes from the user-interface thread.
class SoundLibrary {
  public:
    static constexpr std::int32_t kDefaultDevice = -1;
    static constexpr std::uint32_t kDataFft256 = 0x80000000u;  // ChannelGetData: 256-sample FFT
    static constexpr std::uint32_t kError = 0xFFFFFFFFu;       // -1 as 32 bits

    virtual ~SoundLibrary() = default;

    // Opens the output device (-1 = default) at `freq`; non-zero on success, 0 when no output
    // can be opened (LastError() then names the cause).
    virtual std::uint32_t Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                               std::uintptr_t window) = 0;
    // Starts output; the answer is ignored by the player.
    virtual std::uint32_t Start() = 0;
    // Stops and frees a module; handle 0 and unknown handles are harmless.
    virtual std::uint32_t MusicFree(MusicHandle handle) = 0;
    // Loads a module file (resolved against the working directory); 0 when it cannot be loaded.
    virtual MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                                  std::uint32_t length, std::uint32_t flags) = 0;
    // Number of order-list entries (playLength 0); kError for an unknown handle.
    virtual std::uint32_t MusicGetLength(MusicHandle handle, std::uint32_t playLength) = 0;
    // Starts the module from its beginning, playing it once.
    virtual std::uint32_t MusicPlay(MusicHandle handle) = 0;
    // Non-zero while the module is audible; 0 once it has been heard to its end, and for 0 or
    // an unknown handle.
    virtual std::uint32_t ChannelIsActive(MusicHandle handle) = 0;
    // Low 16 bits left level, high 16 bits right level (100 = full scale).
    virtual std::uint32_t ChannelGetLevel(MusicHandle handle) = 0;
    // Low 16 bits: the order-list entry being heard.
    virtual std::uint32_t ChannelGetPosition(MusicHandle handle) = 0;
    // With kDataFft256 fills buffer[0..127] with FFT magnitudes, lowest frequency first, and
    // answers the bytes consumed; any other flags do nothing and answer kError.
    virtual std::uint32_t ChannelGetData(MusicHandle handle, float* buffer,
                                         std::uint32_t flags) = 0;
    // Releases everything; harmless before Init, after a failed Init, and twice.
    virtual std::uint32_t Free() = 0;

    // Why the last Init failed, for the one line printed when the player has to halt.
    virtual std::string LastError() const = 0;
};

}  // namespace hollow
