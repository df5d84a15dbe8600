// The committed album is exactly what the generator writes: regenerating changes no byte. The
// generator writes each song with its pinned mastering gain, so this holds whatever libopenmpt
// is installed; how loud the songs come out of the installed libopenmpt is album_loudness's
// business.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TrackCatalogue.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AlbumRegeneration, GeneratorReproducesTheCommittedFiles) {
    const fs::path scratch =
        fs::temp_directory_path() / ("hollow-album-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const std::string command =
        std::string("\"") + HOLLOW_MAKE_ALBUM + "\" \"" + scratch.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const hollow::TrackEntry& row : hollow::kTracks) {
        const std::vector<char> fresh = ReadFile(scratch / row.fileName);
        const std::vector<char> committed = ReadFile(fs::path(HOLLOW_ALBUM_DIR) / row.fileName);
        ASSERT_FALSE(fresh.empty()) << row.fileName;
        EXPECT_EQ(fresh.size(), committed.size()) << row.fileName;
        EXPECT_TRUE(fresh == committed) << row.fileName << " differs from the generator's output";
    }
    fs::remove_all(scratch);
}

}  // namespace
