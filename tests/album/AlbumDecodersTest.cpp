// Every module of the album, read by two independent decoders (libopenmpt and libxmp), must
// describe the same song and last as long as the catalogue says.

#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TrackCatalogue.h"

namespace {

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int U16(const std::vector<char>& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// "6:33" -> 393
double CatalogueSeconds(const char* text) {
    int minutes = 0;
    int seconds = 0;
    EXPECT_EQ(std::sscanf(text, "%d:%d", &minutes, &seconds), 2) << text;
    return minutes * 60.0 + seconds;
}

struct OrderCounts {
    int stored;           // entries in the file's order list
    int trailingMarkers;  // IT end markers (255) at the end of that list
};

OrderCounts StoredOrders(const std::vector<char>& bytes, const std::string& format) {
    if (format == "XM")
        return {U16(bytes, 64), 0};
    const int count = U16(bytes, 0x20);
    int trailing = 0;
    while (trailing < count &&
           static_cast<unsigned char>(bytes[0xC0 + count - 1 - trailing]) == 255) {
        ++trailing;
    }
    return {count, trailing};
}

struct XmpModule {
    xmp_context context = xmp_create_context();
    int loaded = -1;
    xmp_module_info info{};
    ~XmpModule() {
        if (loaded == 0)
            xmp_release_module(context);
        xmp_free_context(context);
    }
};

class AlbumDecoders : public ::testing::TestWithParam<int> {};

TEST_P(AlbumDecoders, BothDecodersAgreeWithEachOtherAndTheCatalogue) {
    const hollow::TrackEntry& row = hollow::kTracks[GetParam()];
    const std::string path = std::string(HOLLOW_ALBUM_DIR) + "/" + row.fileName;
    const std::vector<char> bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 1000u) << path;
    const std::string format = row.format;

    const std::string magic = format == "XM" ? "Extended Module: " : "IMPM";
    ASSERT_EQ(std::string(bytes.data(), magic.size()), magic) << row.fileName;

    std::ostringstream log;
    std::unique_ptr<openmpt::module> mpt;
    ASSERT_NO_THROW(mpt = std::make_unique<openmpt::module>(bytes, log)) << row.fileName;
    EXPECT_EQ(log.str(), "") << row.fileName << ": libopenmpt warned while loading";
    EXPECT_EQ(mpt->get_metadata("type"), format == "XM" ? "xm" : "it");

    XmpModule xmp;
    xmp.loaded =
        xmp_load_module_from_memory(xmp.context, bytes.data(), static_cast<long>(bytes.size()));
    ASSERT_EQ(xmp.loaded, 0) << row.fileName << ": libxmp refused it";
    xmp_get_module_info(xmp.context, &xmp.info);

    EXPECT_EQ(mpt->get_num_channels(), xmp.info.mod->chn) << row.fileName;

    // libopenmpt leaves trailing IT end markers out of its order count; libxmp keeps them.
    const OrderCounts orders = StoredOrders(bytes, format);
    EXPECT_EQ(mpt->get_num_orders(), orders.stored - orders.trailingMarkers) << row.fileName;
    EXPECT_EQ(xmp.info.mod->len, orders.stored) << row.fileName;
    if (format == "IT") {
        EXPECT_EQ(orders.trailingMarkers, 1) << row.fileName;
    }

    ASSERT_GE(xmp.info.num_sequences, 1);
    const double mptSeconds = mpt->get_duration_seconds();
    const double xmpSeconds = xmp.info.seq_data[0].duration / 1000.0;
    const double catalogue = CatalogueSeconds(row.duration);
    EXPECT_NEAR(mptSeconds, xmpSeconds, 1.0) << row.fileName;
    EXPECT_NEAR(mptSeconds, catalogue, 2.0) << row.fileName << " vs \"" << row.duration << "\"";
    EXPECT_NEAR(xmpSeconds, catalogue, 2.0) << row.fileName << " vs \"" << row.duration << "\"";

    std::printf("%-10s %-2s %2d ch  orders %2d/%2d  %7.2f s / %7.2f s  \"%s\"  %zu bytes\n",
                row.fileName, row.format, xmp.info.mod->chn, mpt->get_num_orders(),
                xmp.info.mod->len, mptSeconds, xmpSeconds, row.duration, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, AlbumDecoders, ::testing::Range(0, hollow::kTrackCount));

TEST(AlbumSize, StaysSmall) {
    std::size_t total = 0;
    for (const hollow::TrackEntry& row : hollow::kTracks) {
        total += ReadFile(std::string(HOLLOW_ALBUM_DIR) + "/" + row.fileName).size();
    }
    EXPECT_LT(total, 4u * 1024 * 1024);
}

}  // namespace
