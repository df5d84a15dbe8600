#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SoundLibrary.h"

namespace hollow::testing {

// A sound library that plays nothing: it records every call as a line of text and answers from
// what the test arranged. Files named in `missingFiles` fail to load; every other load gets the
// next handle (1, 2, ...) and starts inactive until MusicPlay.
class RecordingSoundLibrary : public SoundLibrary {
  public:
    std::vector<std::string> calls;
    std::set<std::string> missingFiles;
    bool initSucceeds = true;
    std::uint32_t ordersPerModule = 12;
    std::uint32_t level = 0;        // answered by ChannelGetLevel
    std::uint32_t position = 0;     // answered by ChannelGetPosition
    std::array<float, 256> fft{};   // copied out by ChannelGetData
    std::set<MusicHandle> playing;  // handles whose channel is active

    std::uint32_t Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                       std::uintptr_t window) override {
        calls.push_back("Init " + std::to_string(device) + " " + std::to_string(freq) + " " +
                        std::to_string(flags) + " " + std::to_string(window));
        return initSucceeds ? 1 : 0;
    }
    std::uint32_t Start() override {
        calls.push_back("Start");
        return 1;
    }
    std::uint32_t MusicFree(MusicHandle handle) override {
        calls.push_back("MusicFree " + std::to_string(handle));
        playing.erase(handle);
        loaded_.erase(handle);
        return 1;
    }
    MusicHandle MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                          std::uint32_t length, std::uint32_t flags) override {
        calls.push_back("MusicLoad " + std::to_string(fromMemory) + " " + file + " " +
                        std::to_string(offset) + " " + std::to_string(length) + " " +
                        std::to_string(flags));
        if (missingFiles.count(file) != 0) {
            return 0;
        }
        const MusicHandle h = nextHandle_++;
        loaded_[h] = file;
        return h;
    }
    std::uint32_t MusicGetLength(MusicHandle handle, std::uint32_t playLength) override {
        calls.push_back("MusicGetLength " + std::to_string(handle) + " " +
                        std::to_string(playLength));
        return loaded_.count(handle) != 0 ? ordersPerModule : kError;
    }
    std::uint32_t MusicPlay(MusicHandle handle) override {
        calls.push_back("MusicPlay " + std::to_string(handle));
        if (loaded_.count(handle) == 0) {
            return 0;
        }
        playing.insert(handle);
        return 1;
    }
    std::uint32_t ChannelIsActive(MusicHandle handle) override {
        calls.push_back("ChannelIsActive " + std::to_string(handle));
        return playing.count(handle) != 0 ? 1 : 0;
    }
    std::uint32_t ChannelGetLevel(MusicHandle handle) override {
        calls.push_back("ChannelGetLevel " + std::to_string(handle));
        return level;
    }
    std::uint32_t ChannelGetPosition(MusicHandle handle) override {
        calls.push_back("ChannelGetPosition " + std::to_string(handle));
        return position;
    }
    std::uint32_t ChannelGetData(MusicHandle handle, float* buffer, std::uint32_t flags) override {
        calls.push_back("ChannelGetData " + std::to_string(handle) + " " + std::to_string(flags));
        for (std::size_t i = 0; i < fft.size(); ++i) {
            buffer[i] = fft[i];
        }
        return 1024;
    }
    std::uint32_t Free() override {
        calls.push_back("Free");
        playing.clear();
        loaded_.clear();
        return 1;
    }
    std::string LastError() const override { return initSucceeds ? "" : "no output device"; }

    // The file loaded under a handle, or "" when none.
    std::string FileOf(MusicHandle handle) const {
        auto it = loaded_.find(handle);
        return it == loaded_.end() ? "" : it->second;
    }
    // Marks a handle's song as played to its end.
    void EndSong(MusicHandle handle) { playing.erase(handle); }

  private:
    MusicHandle nextHandle_ = 1;
    std::map<MusicHandle, std::string> loaded_;
};

}  // namespace hollow::testing
