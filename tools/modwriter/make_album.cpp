// Writes the album's ten modules into a folder (default: the current one), byte for byte the same
// on every run, and prints what it wrote.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "Album.h"
#include "Composer.h"
#include "Mastering.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace hollow::mod;
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [output folder]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argc == 2 ? fs::path(argv[1]) : fs::current_path();
    try {
        fs::create_directories(folder);
        for (const SongSheet& sheet : AlbumSongs()) {
            const Module module = Compose(sheet);
            const Mastered mastered = Master(sheet.format, module);
            const auto& bytes = mastered.bytes;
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
                "bytes  gain %.3f  peak %.3f  opening %.3f\n",
                sheet.fileName.c_str(), module.channels, module.speed, module.tempo,
                module.orders.size(), module.patterns.size(), PlainSeconds(module), bytes.size(),
                mastered.gain, mastered.loudness.peak, mastered.loudness.openingLevel);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_album: %s\n", e.what());
        return 1;
    }
    return 0;
}
