/*
 * Checks the album's text file as raw bytes, since its line ends, code page and trailing record
 * matter as much as its words. The fixture cuts the file at the first Ctrl-Z into the visible text
 * and the record behind it, then splits the text into lines. The tests compare these parts with
 * each other and with the track catalogue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AssetFile.h"
#include "TrackCatalogue.h"

namespace {

class ReadmeNfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<unsigned char> raw = ReadAsset("album/readme.nfo");
        bytes.assign(raw.begin(), raw.end());
        // Ctrl-Z is the old DOS end-of-file mark. The byte itself belongs to neither part.
        const size_t eof = bytes.find('\x1A');
        ASSERT_NE(eof, std::string::npos) << "no Ctrl-Z";
        text = bytes.substr(0, eof);
        trailer = bytes.substr(eof + 1);
        size_t start = 0;
        // Only complete CR LF pairs end a line: a text of "a", CR LF, "b" gives the line "a" and
        // leaves "b" in rest.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        rest = text.substr(start);
    }
    std::string bytes;
    std::string text;     // what a reader shows
    std::string trailer;  // what it must never show
    std::vector<std::string> lines;
    std::string rest;  // text after the last CR LF
};

TEST_F(ReadmeNfoTest, LinesEndInCrLfOnly) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
        }
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at " << i;
        }
    }
    EXPECT_EQ(rest, "") << "the last line has no line end";
    EXPECT_GT(lines.size(), 40u);
}

TEST_F(ReadmeNfoTest, HoldsNoOtherControlBytes) {
    for (const std::string& line : lines) {
        // The unsigned type matters: where char is signed, the drawing characters above 0x7F would
        // be negative and fail the comparison with 0x20. Tabs are refused as well.
        for (unsigned char c : line) {
            ASSERT_GE(c, 0x20) << "control byte " << int(c) << " in: " << line;
            ASSERT_NE(c, 0x7F);
        }
    }
}

TEST_F(ReadmeNfoTest, CtrlZIsFollowedByExactlyOneSauceRecord) {
    // A SAUCE record has a fixed size of 128 bytes, so this also rules out a comment block in
    // front of it or bytes after it, and makes the fixed offsets below valid.
    ASSERT_EQ(trailer.size(), 128u);
    EXPECT_EQ(trailer.substr(0, 7), "SAUCE00");
    auto le = [this](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) {
            // The cast stops a byte such as 0x90 from being sign-extended and filling the upper
            // bits of the result with ones.
            v = (v << 8) | static_cast<unsigned char>(trailer[at + size_t(i)]);
        }
        return v;
    };
    EXPECT_EQ(trailer.substr(62, 13), "Varnok Hollow");  // group field
    EXPECT_EQ(le(90, 4), text.size());                   // file size before the Ctrl-Z
    EXPECT_EQ(trailer[94], 1);                           // character data
    EXPECT_EQ(le(98, 2), lines.size());                  // number of lines
}

TEST_F(ReadmeNfoTest, HeaderIsDrawnInCodePage437Blocks) {
    ASSERT_GT(lines.size(), 12u);
    int artBytes = 0;
    for (size_t i = 0; i < 12; ++i) {
        artBytes += int(std::count_if(lines[i].begin(), lines[i].end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // In code page 437 this range holds the shades, box lines and blocks. More than 200 of
            // them in 12 lines means about 17 a line on average.
            return u >= 0xB0 && u <= 0xDF;
        }));
    }
    EXPECT_GT(artBytes, 200);
}

TEST_F(ReadmeNfoTest, SomeLinesAreWiderThanTheInfoBox) {
    const auto widest = std::max_element(
        lines.begin(), lines.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    ASSERT_NE(widest, lines.end());
    EXPECT_GT(widest->size(), 110u);
}

TEST_F(ReadmeNfoTest, ListsEveryTitleWithItsComposer) {
    EXPECT_NE(text.find("Varnok Hollow"), std::string::npos);
    for (const hollow::TrackEntry& t : hollow::kTracks) {
        // Takes the first line containing the title, and composer and duration must stand on that
        // same line. A title mentioned earlier in the text without them would fail.
        const auto line = std::find_if(lines.begin(), lines.end(), [&t](const std::string& l) {
            return l.find(t.title) != std::string::npos;
        });
        // This has to stop the test, because the checks after it dereference the iterator.
        ASSERT_NE(line, lines.end()) << t.title;
        EXPECT_NE(line->find(t.composer), std::string::npos) << t.title;
        EXPECT_NE(line->find(t.duration), std::string::npos) << t.title;
    }
}

}  // namespace
