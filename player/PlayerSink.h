#pragma once

#include <cstdint>
#include <string>

namespace hollow {

// The five song-detail labels of the main window.
enum class InfoLabel { Song, Tracker, Time, Size, Format };

// What the player core needs of the main window, and nothing more. The window implements it
// with its real widgets; tests implement it with plain recorders.
class PlayerSink {
  public:
    virtual ~PlayerSink() = default;

    // Current caption of title label n (1..10).
    virtual std::string TitleCaption(int n) const = 0;
    virtual void SetInfoCaption(InfoLabel label, const std::string& text) = 0;
    // Title n (1..10) is now the song being played. Shows nothing on the skin; a window that
    // tells assistive technology which title plays listens here.
    virtual void MarkPlayingTitle(int /*n*/) {}
    virtual void SetSliderMax(std::int32_t value) = 0;
    virtual void SetSliderPosition(std::int32_t value) = 0;
    virtual void SetLeftLevel(std::int32_t value) = 0;
    virtual void SetRightLevel(std::int32_t value) = 0;
    // Column 0 is the leftmost of the 16.
    virtual void SetSpectrumColumn(int column, std::int32_t value) = 0;
};

}  // namespace hollow
