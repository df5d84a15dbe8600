#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ModuleFile.h"
#include "OutputRate.h"
#include "TrackCatalogue.h"

namespace hollow {
namespace {

std::vector<float> RenderStart(openmpt::module& module) {
    std::vector<float> stereo(2 * kOutputRate);
    stereo.resize(2 * module.read_interleaved_stereo(kOutputRate, kOutputRate, stereo.data()));
    return stereo;
}

// A module file is read piece by piece as libopenmpt asks (seeking back and forth through IT's
// compressed samples and XM's instruments); every song of the album must come out of it exactly
// as from the whole file's bytes in memory.
TEST(ModuleFile, EveryAlbumSongReadFromItsFileSoundsAsFromItsBytes) {
    for (const TrackEntry& track : kTracks) {
        SCOPED_TRACE(track.fileName);
        const std::string path = std::string(HOLLOW_ALBUM_DIR) + "/" + track.fileName;
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::string reason;
        const auto fromFile = LoadModuleFile(path, &reason);
        ASSERT_NE(fromFile, nullptr) << reason;
        const auto fromBytes = LoadModuleBytes(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(fromBytes, nullptr) << reason;
        EXPECT_EQ(fromFile->get_num_samples(), fromBytes->get_num_samples());
        EXPECT_EQ(fromFile->get_duration_seconds(), fromBytes->get_duration_seconds());
        const std::vector<float> heard = RenderStart(*fromFile);
        ASSERT_EQ(heard.size(), 2u * kOutputRate);
        EXPECT_EQ(heard, RenderStart(*fromBytes));
    }
}

}  // namespace
}  // namespace hollow
