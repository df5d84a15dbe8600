#pragma once

#include <string>
#include <vector>

namespace hollow::testing {

// Small modules for the engine tests and the benchmark, written into `folder`.
struct TestSongs {
    explicit TestSongs(const std::string& folder);

    std::string counting;  // 4 orders of 16 rows, 10 ms each: order n plays from n * 160 ms
    std::string jumpBack;  // 3 orders, the last jumps back to order 0: must end, not loop
    std::string sine;      // one sustained sine of bin 8 (about 1378 Hz) for 8 orders
    std::string pulses;    // 6 s of loud notes of changing lengths, for matching envelopes
};

// A fresh folder under the system's temporary folder.
std::string MakeScratchFolder();

// The whole song rendered offline by libopenmpt with the player's settings, interleaved stereo.
std::vector<float> RenderOffline(const std::string& file);

}  // namespace hollow::testing
