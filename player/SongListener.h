#pragma once

namespace hollow {

// Told every time the controller has put a song on, whoever asked for it: the tick's advance, a
// title click or a remote control on the desktop.
class SongListener {
  public:
    virtual ~SongListener() = default;
    // Row `track` (1..10) has been shown and its module loaded and started (or failed to load).
    virtual void SongSelected(unsigned track) = 0;
};

}  // namespace hollow
