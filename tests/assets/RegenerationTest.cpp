#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the generator into a fresh folder and compares every file it writes with the committed one.
TEST(AssetRegeneration, ReproducesEveryCommittedFileByteForByte) {
    char folder[] = "/tmp/hollow-art-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path out(folder);

    const std::string tool = HOLLOW_ART_TOOL;
    char* argv[] = {const_cast<char*>(tool.c_str()), folder, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "generator failed";

    const std::filesystem::path source(HOLLOW_SOURCE_DIR);
    for (const char* file : {"resources/skin.bmp", "resources/mask.bmp", "resources/cover.jpg",
                             "resources/icon.png", "album/readme.nfo"}) {
        const std::string fresh = ReadBytes(out / file);
        const std::string committed = ReadBytes(source / file);
        EXPECT_FALSE(fresh.empty()) << file;
        EXPECT_TRUE(fresh == committed) << file << " differs from its regenerated version";
    }
    std::filesystem::remove_all(out);
}

}  // namespace
