#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "TrackCatalogue.h"

namespace {

using hollow::FindTrack;
using hollow::kTrackCount;

TEST(TrackCatalogue, RowsAreNumberedInListOrderAndNamedAfterTheirNumber) {
    for (unsigned n = 1; n <= kTrackCount; ++n) {
        const auto* row = FindTrack(n);
        ASSERT_NE(row, nullptr) << n;
        EXPECT_EQ(row->number, n);
        std::string ext = row->format;
        for (char& c : ext) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(std::string(row->fileName), "orv-" + std::to_string(n) + "." + ext);
    }
    EXPECT_STREQ(FindTrack(10)->fileName, "orv-10.xm");
}

TEST(TrackCatalogue, FormatIsTheUpperCasedExtension) {
    for (const auto& row : hollow::kTracks) {
        std::string name = row.fileName;
        std::string ext = name.substr(name.rfind('.') + 1);
        for (char& c : ext) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(ext, row.format) << row.fileName;
    }
}

TEST(TrackCatalogue, KeepsTheTextsAsWritten) {
    EXPECT_STREQ(FindTrack(1)->title, "The Silent Vessel");
    EXPECT_STREQ(FindTrack(5)->composer, "Ilvo & Tarmin");
    EXPECT_STREQ(FindTrack(6)->size, "6,382k");
    EXPECT_STREQ(FindTrack(10)->title, "Forsaken By The Dawn");
    // Two songs happen to share a playing time.
    EXPECT_STREQ(FindTrack(3)->duration, "2:51");
    EXPECT_STREQ(FindTrack(8)->duration, "2:51");
}

TEST(TrackCatalogue, NumbersOutsideTheListHaveNoRow) {
    for (unsigned n : {0u, 11u, 255u, 256u}) {
        EXPECT_EQ(FindTrack(n), nullptr) << n;
    }
}

}  // namespace
