#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "Cp437.h"
#include "ReadmeLines.h"

namespace hollow {
namespace {

TEST(Cp437, SpotChecks) {
    struct Row {
        unsigned char byte;
        char16_t character;
    };
    const Row rows[] = {
        {0xC9, u'╔'}, {0xCD, u'═'}, {0xBB, u'╗'},  {0xBA, u'║'}, {0xC8, u'╚'},      {0xBC, u'╝'},
        {0xDA, u'┌'}, {0xC4, u'─'}, {0xBF, u'┐'},  {0xB3, u'│'}, {0xC0, u'└'},      {0xD9, u'┘'},
        {0xC5, u'┼'}, {0xCE, u'╬'}, {0xB0, u'░'},  {0xB1, u'▒'}, {0xB2, u'▓'},      {0xDB, u'█'},
        {0xDC, u'▄'}, {0xDD, u'▌'}, {0xDE, u'▐'},  {0xDF, u'▀'}, {0xFE, u'■'},      {0x80, u'Ç'},
        {0x9B, u'¢'}, {0xE1, u'ß'}, {0xE3, u'π'},  {0xF8, u'°'}, {0xFF, u'\u00A0'}, {0x41, u'A'},
        {0x7E, u'~'}, {0x20, u' '}, {0x09, u'\t'}, {0x01, u'☺'}, {0x0A, u'◙'},      {0x0D, u'♪'},
        {0x1A, u'→'}, {0x1B, u'←'}, {0x7F, u'⌂'},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(kCp437[row.byte], row.character) << "byte " << int(row.byte);
    }
}

// A slip in the table (a row shifted, a value typed twice, an entry left out) shows as a
// repeated or missing character: every byte but NUL has a character of its own.
TEST(Cp437, EveryByteHasItsOwnCharacter) {
    std::set<char16_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_TRUE(seen.insert(kCp437[byte]).second) << "byte " << byte;
    }
    EXPECT_EQ(kCp437[0], u' ');
}

TEST(Cp437, NoControlCharacterBreaksALine) {
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t c = kCp437[byte];
        if (byte == 0x09) {
            continue;
        }
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
            << "byte " << byte;
    }
}

TEST(Cp437, LoneLfStaysVisibleInsideItsLine) {
    const auto lines = SplitReadmeLines("\xDB\xB2 one\ntwo \xB0\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(DecodeCp437(lines[0]), u"█▓ one◙two ░");
}

TEST(Cp437, OneCharacterPerByte) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const std::u16string text = DecodeCp437(all);
    ASSERT_EQ(text.size(), 256u);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(text[static_cast<std::size_t>(byte)], kCp437[byte]);
    }
}

// UTF-8 of one character of the Basic Multilingual Plane.
std::string Utf8(char16_t c) {
    if (c < 0x80) {
        return std::string(1, static_cast<char>(c));
    }
    if (c < 0x800) {
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// The asset tool writes the readme with the same table the Info window reads it with: every
// printable byte comes back as itself, and what the tool cannot write is refused.
TEST(Cp437, WritingIsTheWayBackOfReading) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string utf8 = Utf8(kCp437[byte]);
        if (byte == 0x00) {
            EXPECT_EQ(Utf8ToCp437(utf8), " ");  // shown as a blank, written as one
        } else if (byte < 0x20 || byte == 0x7F) {
            EXPECT_THROW(Utf8ToCp437(utf8), std::invalid_argument) << "byte " << byte;
        } else {
            EXPECT_EQ(Utf8ToCp437(utf8), std::string(1, static_cast<char>(byte)))
                << "byte " << byte;
        }
    }
    EXPECT_EQ(Utf8ToCp437("\xE2\x96\x88 ok \xC3\xA9"), "\xDB ok \x82");
    EXPECT_THROW(Utf8ToCp437("\xE2\x82\xAC"), std::invalid_argument);  // the euro sign
    EXPECT_THROW(Utf8ToCp437("\xC3"), std::invalid_argument);          // cut short
}

}  // namespace
}  // namespace hollow
