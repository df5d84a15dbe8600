#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadmeLines.h"

namespace hollow {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// The reader's table, then the edge cases around it.
const SplitCase kCases[] = {
    {"EmptyFile", "", {""}},
    {"CrLfAfterEachLine", "A\r\nB\r\n", {"A", "B"}},
    {"NoFinalLineBreak", "A\r\nB", {"A", "B"}},
    {"EmptyLastLine", "A\r\n\r\n", {"A", ""}},
    {"LoneCr", "A\rB", {"A", "B"}},
    {"LoneLfStaysInside", "A\nB\r\n", {"A\nB"}},
    {"CtrlZEndsText",
     "A\r\n\x1A"
     "B",
     {"A"}},
    {"CrOnlyFile", "one\rtwo\rthree\r", {"one", "two", "three"}},
    {"LfOnlyFile", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
    {"CrThenCr", "A\r\rB", {"A", "", "B"}},
    {"LfCrIsLfInsideThenEnd", "A\n\rB", {"A\n", "B"}},
    {"OnlyOneLfTakenAfterCr", "A\r\n\nB", {"A", "\nB"}},
    {"CtrlZFirst",
     "\x1A"
     "A\r\n",
     {""}},
    {"CtrlZMidLine",
     "AB\x1A"
     "C\r\nD",
     {"AB"}},
    {"CtrlZAfterCr", "A\r\x1A\n", {"A"}},
    {"OnlyCrLf", "\r\n", {""}},
    {"TabsNulAndHighBytesUntouched",
     std::string("\t\xB0\xDB\x00x\r\n", 7),
     {std::string("\t\xB0\xDB\x00x", 5)}},
};

class SplitReadme : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitReadme, WholeText) {
    EXPECT_EQ(SplitReadmeLines(GetParam().bytes), GetParam().lines);
}

// The file arrives in chunks; a CR at the end of one chunk and its LF at the start of the next
// must still count as one line end.
TEST_P(SplitReadme, ByteByByte) {
    Lines lines;
    ReadmeLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
    for (char byte : GetParam().bytes) {
        splitter.Feed(std::string_view(&byte, 1));
    }
    splitter.Finish();
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitReadme, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SplitReadmeText, MultiKilobyteLineArrivesWhole) {
    std::string longLine;
    for (int i = 0; longLine.size() < 10000; ++i) {
        longLine += "word" + std::to_string(i) + ' ';
    }
    EXPECT_EQ(SplitReadmeLines("head\r\n" + longLine + "\r\ntail\r\n"),
              (Lines{"head", longLine, "tail"}));
}

TEST(SplitReadmeText, SauceRecordBehindCtrlZIsNeverSeen) {
    std::string record = "SAUCE00Varnok Hollow readme";
    record.append(128 - record.size(), ' ');
    record += "\r\nCOMNT\r\n";
    EXPECT_EQ(SplitReadmeLines("art\r\ncredits\r\n\x1A" + record), (Lines{"art", "credits"}));
}

// A line is handed over only when its end has been passed, so a caller that stops feeding
// (a read failure) keeps exactly the lines finished before.
TEST(ReadmeLineSplitter, HandsOverLinesAsTheirEndsPass) {
    Lines lines;
    ReadmeLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
    splitter.Feed("A\r\nB");
    EXPECT_EQ(lines, Lines{"A"});
    splitter.Feed("\r");
    EXPECT_EQ(lines, Lines{"A"});  // the next byte may still be the CR's LF
    splitter.Feed("C");
    EXPECT_EQ(lines, (Lines{"A", "B"}));
    EXPECT_FALSE(splitter.TextEnded());
    splitter.Feed(
        "\x1A"
        "D\r\n");
    EXPECT_TRUE(splitter.TextEnded());
    EXPECT_EQ(lines, (Lines{"A", "B", "C"}));
    splitter.Feed("E\r\n");
    splitter.Finish();
    EXPECT_EQ(lines, (Lines{"A", "B", "C"}));
}

}  // namespace
}  // namespace hollow
