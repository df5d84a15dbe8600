#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ReadmeFile.h"

namespace hollow {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class ReadmeFile : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/readme-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // Reads the file, answering the lines delivered and the error message (empty when none).
    std::string Read(const std::string& path, Lines& lines) const {
        try {
            ReadReadmeFile(path, [&lines](std::string_view line) { lines.emplace_back(line); });
        } catch (const ReadmeReadError& error) {
            return error.what();
        }
        return {};
    }

    fs::path dir_;
};

TEST_F(ReadmeFile, ReadsLinesAcrossChunkBoundaries) {
    // The CR LF pairs straddle the reader's 4096-byte chunks.
    const std::string first(4095, 'a');
    const std::string second(8191 - first.size() - 2, 'b');
    Write("readme.nfo", first + "\r\n" + second + "\r\n" +
                            "last\r\n\x1A"
                            "SAUCE00");
    Lines lines;
    EXPECT_EQ(Read(Path("readme.nfo"), lines), "");
    EXPECT_EQ(lines, (Lines{first, second, "last"}));
}

TEST_F(ReadmeFile, ReadOnlyFileReadsAndIsLeftUnchanged) {
    const std::string bytes = "\xC9\xCD\xBB\r\n\xBA hi \xBA\r\n";
    Write("readme.nfo", bytes);
    ASSERT_EQ(chmod(Path("readme.nfo").c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(stat(Path("readme.nfo").c_str(), &before), 0);
    Lines lines;
    EXPECT_EQ(Read(Path("readme.nfo"), lines), "");
    EXPECT_EQ(lines, (Lines{"\xC9\xCD\xBB", "\xBA hi \xBA"}));
    struct stat after {};
    ASSERT_EQ(stat(Path("readme.nfo").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
}

struct FailureCase {
    const char* name;
    std::function<std::string(const fs::path& dir)> prepare;  // answers the path to read
    std::string message;
};

const FailureCase kFailures[] = {
    {"Missing", [](const fs::path& dir) { return (dir / "readme.nfo").string(); },
     "File not found"},
    {"FolderOfThatName",
     [](const fs::path& dir) {
         fs::create_directory(dir / "readme.nfo");
         return (dir / "readme.nfo").string();
     },
     "File access denied"},
    {"FileOnTheWay",
     [](const fs::path& dir) {
         std::ofstream(dir / "album") << "x";
         return (dir / "album" / "readme.nfo").string();
     },
     "Invalid filename"},
    {"NameTooLong", [](const fs::path& dir) { return (dir / std::string(300, 'n')).string(); },
     "Invalid filename"},
    {"SymlinkLoop",
     [](const fs::path& dir) {
         fs::create_symlink(dir / "readme.nfo", dir / "readme.nfo");
         return (dir / "readme.nfo").string();
     },
     "Invalid filename"},
    // Any other error shows its number: a socket cannot be opened as a file (ENXIO).
    {"SocketOfThatName",
     [](const fs::path& dir) {
         const std::string path = (dir / "readme.nfo").string();
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         close(s);
         return path;
     },
     "I/O error " + std::to_string(ENXIO)},
};

class ReadmeFileFailure : public ReadmeFile, public testing::WithParamInterface<FailureCase> {};

TEST_P(ReadmeFileFailure, MapsTheSystemError) {
    const std::string path = GetParam().prepare(dir_);
    Lines lines;
    EXPECT_EQ(Read(path, lines), GetParam().message);
    EXPECT_TRUE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Errors, ReadmeFileFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// A named pipe nobody writes to must not hang start-up: it reads as an empty file.
TEST_F(ReadmeFile, PipeWithoutWriterReadsAsEmpty) {
    ASSERT_EQ(mkfifo(Path("readme.nfo").c_str(), 0644), 0);
    Lines lines;
    EXPECT_EQ(Read(Path("readme.nfo"), lines), "");
    EXPECT_EQ(lines, Lines{""});
}

// The reader takes in no more than the box holds, whatever the file: the bytes up to the bound
// are read as ever (a line the bound cuts is handed over as far as it goes), nothing after it.
TEST_F(ReadmeFile, StopsAtTheBound) {
    struct Case {
        std::string bytes;
        std::size_t limit;
        Lines lines;
    };
    const Case cases[] = {
        {"AB\r\nCD\r\n", 8, {"AB", "CD"}},        // exactly the bound: whole
        {"AB\r\nCD\r\nEF", 8, {"AB", "CD"}},      // one byte more: not seen
        {"AB\r\nCDEFGH\r\n", 6, {"AB", "CD"}},    // a line cut by the bound
        {"AB\r\r\r\r\r\r\r", 5, {"AB", "", ""}},  // line ends count as bytes too
        {std::string(10000, 'x'), 5000, {std::string(5000, 'x')}},
    };
    for (const Case& c : cases) {
        Write("readme.nfo", c.bytes);
        const int fd = open(Path("readme.nfo").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        Lines lines;
        ReadReadmeDescriptor(
            fd, [&lines](std::string_view line) { lines.emplace_back(line); }, c.limit);
        close(fd);
        EXPECT_EQ(lines, c.lines) << c.bytes.substr(0, 20) << " at " << c.limit;
    }
}

// A device that never ends is read up to the bound and no further.
TEST_F(ReadmeFile, EndlessDeviceStopsAtTheBound) {
    fs::create_symlink("/dev/zero", Path("readme.nfo"));
    Lines lines;
    EXPECT_EQ(Read(Path("readme.nfo"), lines), "");
    EXPECT_EQ(lines, Lines{std::string(kReadmeTextLimit, '\0')});
}

// A pipe whose writer sends nothing does not hold up start-up either: the read fails at once.
TEST_F(ReadmeFile, SilentPipeFailsInsteadOfWaiting) {
    ASSERT_EQ(mkfifo(Path("readme.nfo").c_str(), 0644), 0);
    const int writer = open(Path("readme.nfo").c_str(), O_RDWR);  // a writer that stays silent
    ASSERT_GE(writer, 0);
    Lines lines;
    EXPECT_EQ(Read(Path("readme.nfo"), lines), "I/O error " + std::to_string(EAGAIN));
    close(writer);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ReadmeFile, TooManyOpenFiles) {
    Write("readme.nfo", "A\r\n");
    // Under the undefined-behaviour sanitizer the first check of an object's type needs a spare
    // descriptor, so the error type is met once before descriptors run out.
    Lines none;
    ASSERT_EQ(Read(Path("absent.nfo"), none), "File not found");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Every descriptor number from here up is beyond the limit, so the next open fails.
    const int next = fcntl(0, F_DUPFD, 0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Lines lines;
    const std::string message = Read(Path("readme.nfo"), lines);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(message, "Too many open files");
    EXPECT_TRUE(lines.empty());
}

// A failure in the middle of the text keeps the lines read before it. A Unix socket whose
// peer went away with unread data fails the read with ECONNRESET after the data already sent.
TEST_F(ReadmeFile, FailureMidwayKeepsEarlierLines) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::string text = "A\r\nB\r\nhalf a li";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(write(ends[0], "x", 1), 1);  // left unread by the peer
    close(ends[1]);

    Lines lines;
    std::string message;
    try {
        ReadReadmeDescriptor(ends[0],
                             [&lines](std::string_view line) { lines.emplace_back(line); });
    } catch (const ReadmeReadError& error) {
        message = error.what();
        EXPECT_EQ(error.errorNumber(), ECONNRESET);
    }
    close(ends[0]);
    EXPECT_EQ(message, "I/O error " + std::to_string(ECONNRESET));
    EXPECT_EQ(lines, (Lines{"A", "B"}));
}

TEST(ReadmeErrorMessage, PermissionErrorsDenyAccess) {
    // Root ignores permission bits, so these two are checked on the table alone.
    EXPECT_EQ(ReadmeErrorMessage(EACCES), "File access denied");
    EXPECT_EQ(ReadmeErrorMessage(EPERM), "File access denied");
    EXPECT_EQ(ReadmeErrorMessage(ENFILE), "Too many open files");
    EXPECT_EQ(ReadmeErrorMessage(EIO), "I/O error 5");
}

}  // namespace
}  // namespace hollow
