#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PlayerSink.h"
#include "TrackCatalogue.h"

namespace hollow::testing {

// A main window made of plain values: it keeps what the core writes and logs each write.
class RecordingPlayerSink : public PlayerSink {
  public:
    std::array<std::string, 11> titles{};  // [1..10], the catalogue's titles to begin with
    std::array<std::string, 5> info{"song", "tracker", "time", "size", "form"};
    std::int32_t sliderMax = 100;
    std::int32_t sliderPosition = 0;
    std::int32_t leftLevel = 0;
    std::int32_t rightLevel = 0;
    std::array<std::int32_t, 16> spectrum{};
    std::vector<std::string> writes;

    RecordingPlayerSink() {
        for (int n = 1; n <= kTrackCount; ++n) {
            titles[static_cast<std::size_t>(n)] = FindTrack(static_cast<unsigned>(n))->title;
        }
    }

    std::string TitleCaption(int n) const override {
        return titles.at(static_cast<std::size_t>(n));
    }
    void SetInfoCaption(InfoLabel label, const std::string& text) override {
        info.at(static_cast<std::size_t>(label)) = text;
        writes.push_back("info " + std::to_string(static_cast<int>(label)) + " " + text);
    }
    void SetSliderMax(std::int32_t value) override {
        sliderMax = value;
        writes.push_back("sliderMax " + std::to_string(value));
    }
    void SetSliderPosition(std::int32_t value) override {
        sliderPosition = value;
        writes.push_back("sliderPosition " + std::to_string(value));
    }
    void SetLeftLevel(std::int32_t value) override {
        leftLevel = value;
        writes.push_back("left " + std::to_string(value));
    }
    void SetRightLevel(std::int32_t value) override {
        rightLevel = value;
        writes.push_back("right " + std::to_string(value));
    }
    void SetSpectrumColumn(int column, std::int32_t value) override {
        spectrum.at(static_cast<std::size_t>(column)) = value;
        writes.push_back("column " + std::to_string(column) + " " + std::to_string(value));
    }
    const std::string& Info(InfoLabel label) const {
        return info.at(static_cast<std::size_t>(label));
    }
};

}  // namespace hollow::testing
