// make_album [--remaster] [folder]: writes the album's ten modules into a folder (default: the
// current one) and prints what it wrote.
//
// Each song is written with the mastering gain pinned in MasterGains.cpp, so the files depend on
// this code alone: the same bytes on every run, whatever libopenmpt is installed. --remaster
// measures every song again through libopenmpt (the way the player renders it), writes it with
// the gain found and prints the table to pin in MasterGains.cpp.

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "Album.h"
#include "Composer.h"
#include "MasterGains.h"
#include "Mastering.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace hollow::mod;
    const bool remaster = argc > 1 && std::strcmp(argv[1], "--remaster") == 0;
    const int rest = argc - (remaster ? 2 : 1);
    if (rest > 1) {
        std::fprintf(stderr, "usage: %s [--remaster] [output folder]\n", argv[0]);
        return 2;
    }
    const fs::path folder = rest == 1 ? fs::path(argv[argc - 1]) : fs::current_path();
    try {
        fs::create_directories(folder);
        for (const SongSheet& sheet : AlbumSongs()) {
            const Module module = Compose(sheet);
            double gain = 0;
            std::vector<std::uint8_t> bytes;
            if (remaster) {
                const Mastered mastered = Master(sheet.format, module);
                gain = mastered.gain;
                bytes = mastered.bytes;
            } else {
                gain = MasterGain(sheet.fileName);
                bytes = WriteWithGain(sheet.format, module, gain);
            }
            const fs::path file = folder / sheet.fileName;
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
            std::printf(
                "%-10s %3d ch  speed %d tempo %3d  %2zu orders %2zu patterns  %7.2f s  %7zu "
                "bytes  gain %.3f\n",
                sheet.fileName.c_str(), module.channels, module.speed, module.tempo,
                module.orders.size(), module.patterns.size(), PlainSeconds(module), bytes.size(),
                gain);
            if (remaster) {
                // Seventeen digits give the very same double back.
                std::printf("    {\"%s\", %.17g},\n", sheet.fileName.c_str(), gain);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_album: %s\n", e.what());
        return 1;
    }
    return 0;
}
