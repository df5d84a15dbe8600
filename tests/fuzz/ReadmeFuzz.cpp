// The readme reader on any bytes: the line splitter, fed whole, in pieces and through a file,
// and the CP437 conversion of every line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Cp437.h"
#include "FuzzCheck.h"
#include "ReadmeFile.h"
#include "ReadmeLines.h"

namespace {

// The text the lines should add up to: everything before the first Ctrl-Z, without the line
// ends (a CR, and an LF right after a CR).
std::string WithoutLineEnds(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        text.push_back(bytes[i]);
    }
    return text;
}

std::vector<std::string> FedInPieces(std::string_view bytes) {
    std::vector<std::string> lines;
    hollow::ReadmeLineSplitter splitter(
        [&lines](std::string_view line) { lines.emplace_back(line); });
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Piece sizes taken from the input itself, so that every split of a CR from its LF gets
        // tried; 0 hands over an empty piece first.
        const std::size_t piece = static_cast<unsigned char>(bytes[at]) % 16;
        if (piece == 0) {
            splitter.Feed({});
        }
        const std::size_t take = piece == 0 ? 1 : piece;
        splitter.Feed(bytes.substr(at, take));
        at += take;
    }
    splitter.Finish();
    return lines;
}

std::vector<std::string> ReadThroughAFile(std::string_view bytes) {
    std::vector<std::string> lines;
    const int fd = ::memfd_create("readme", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
    hollow::ReadReadmeDescriptor(fd, [&lines](std::string_view line) { lines.emplace_back(line); });
    ::close(fd);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = hollow::SplitReadmeLines(bytes);
    FUZZ_CHECK(!lines.empty());
    std::string joined;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        FUZZ_CHECK(line.find('\x1A') == std::string::npos);
        joined += line;
        const std::u16string shown = hollow::DecodeCp437(line);
        FUZZ_CHECK(shown.size() == line.size());
        for (std::size_t i = 0; i < line.size(); ++i) {
            FUZZ_CHECK(shown[i] == hollow::kCp437[static_cast<unsigned char>(line[i])]);
        }
    }
    FUZZ_CHECK(joined == WithoutLineEnds(bytes));
    FUZZ_CHECK(FedInPieces(bytes) == lines);
    FUZZ_CHECK(ReadThroughAFile(bytes) == lines);
    return 0;
}
