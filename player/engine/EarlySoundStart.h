#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "SongTimes.h"
#include "SoundLibrary.h"

namespace hollow {

// Starts a sound library on a thread of its own while the program is still building its windows:
// the output is opened at once, and the first song is loaded as soon as the program knows it will
// run. The player's calls reach the library in the order it makes them, as ever: the thread opens
// and starts the output, as the player's create hook does, then loads. The first Init and Start
// answer with what the thread's opening and start got, and the first load of the song loaded
// ahead hands over that song. Init and that Start wait for the opening only; every other call
// waits until the thread is done, so from the player's first tick on the library has one caller
// again.
class EarlySoundStart : public SoundLibrary, public SongTimes {
  public:
    // Starts opening the default output at the player's output rate, the only output it asks for.
    EarlySoundStart(SoundLibrary& library, SongTimes& times);
    ~EarlySoundStart() override;
    EarlySoundStart(const EarlySoundStart&) = delete;
    EarlySoundStart& operator=(const EarlySoundStart&) = delete;

    // Loads `file` on the thread once the output is open (nothing is loaded when it failed).
    void LoadAhead(std::string file);

    std::uint32_t Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                       std::uintptr_t window) override;
    std::uint32_t Start() override;
    std::uint32_t MusicFree(MusicHandle handle) override;
    MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                          std::uint32_t length, std::uint32_t flags) override;
    std::uint32_t MusicGetLength(MusicHandle handle, std::uint32_t playLength) override;
    std::uint32_t MusicPlay(MusicHandle handle) override;
    std::uint32_t ChannelIsActive(MusicHandle handle) override;
    std::uint32_t ChannelGetLevel(MusicHandle handle) override;
    std::uint32_t ChannelGetPosition(MusicHandle handle) override;
    std::uint32_t ChannelGetData(MusicHandle handle, float* buffer, std::uint32_t flags) override;
    std::uint32_t Free() override;
    std::string LastError() const override { return library_.LastError(); }

    std::int64_t MusicDurationMicroseconds(MusicHandle handle) override;
    std::int64_t MusicHeardMicroseconds(MusicHandle handle) override;

  private:
    void Run();
    // Waits until the thread is done; no load is started any more after this.
    void Finish();
    // The library and its song times, once the thread is done with them.
    SoundLibrary& Library() {
        Finish();
        return library_;
    }
    SongTimes& Times() {
        Finish();
        return times_;
    }

    SoundLibrary& library_;
    SongTimes& times_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;               // the opening has been tried
    std::uint32_t opening_ = 0;         // what it answered
    std::uint32_t starting_ = 0;        // what the start after it answered
    std::optional<std::string> ahead_;  // the song to load ahead, once known
    bool closing_ = false;              // no song will be asked for any more
    MusicHandle aheadHandle_ = 0;       // read after the thread ended
    bool initAnswered_ = false;         // caller's thread only
    bool startAnswered_ = false;        // caller's thread only
    bool loadAnswered_ = false;         // caller's thread only
    bool finished_ = false;             // caller's thread only
    std::thread thread_;                // last: it starts once everything above exists
};

}  // namespace hollow
