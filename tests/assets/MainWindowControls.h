#pragma once

// The main window's controls over the skin (everything but the skin picture itself), as the
// window's layout places them: left, top, width, height.

struct ControlPlace {
    const char* name;
    int left, top, width, height;
    bool textLabel;  // silver or white 8-point text is drawn straight onto the skin here
};

inline constexpr ControlPlace kMainWindowControls[] = {
    {"rightlevel", 400, 238, 65, 8, false},    {"leftlevel", 336, 238, 65, 8, false},
    {"VrSpectrum1", 344, 192, 115, 47, false}, {"Label1", 192, 120, 105, 17, true},
    {"Label2", 176, 136, 129, 17, true},       {"Label3", 160, 152, 65, 17, true},
    {"Label4", 152, 168, 113, 17, true},       {"Label5", 152, 184, 129, 17, true},
    {"Label6", 152, 200, 97, 17, true},        {"Label7", 160, 216, 49, 17, true},
    {"Label8", 168, 232, 97, 17, true},        {"Label9", 184, 248, 81, 17, true},
    {"Label10", 200, 264, 113, 17, true},      {"lbl_time", 424, 168, 49, 17, true},
    {"lbl_size", 320, 168, 65, 17, true},      {"lbl_tracker", 336, 152, 129, 17, true},
    {"lbl_song", 336, 136, 129, 17, true},     {"lbl_format", 384, 168, 33, 17, true},
    {"lbl_close", 304, 296, 33, 17, true},     {"lbl_info", 392, 272, 33, 17, true},
    {"lbl_cover", 360, 288, 41, 17, true},     {"VrSlider1", 344, 248, 113, 9, false},
};
