/*
 * Checks the cover picture twice over: by its marker segments, read straight from the bytes, and
 * by a full decode through libjpeg. The fixture loads the file and splits it with ReadMarkers
 * before each test, and a malformed structure stops the test there. The tests then look segments
 * up by marker and read fields at fixed offsets in their bodies.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "AssetFile.h"

namespace {

struct Segment {
    uint8_t marker;
    std::vector<unsigned char> body;  // without the length field
};

// Splits the file into its marker segments; entropy-coded data is skipped, counting the restart
// markers found in it.
struct Markers {
    std::vector<Segment> segments;
    int restartMarkers = 0;
    bool endsWithEoi = false;
    std::string error;
};

// Walks from marker to marker until the end-of-image marker. On a broken structure it returns what
// was collected so far, with the error set.
Markers ReadMarkers(const std::vector<unsigned char>& b) {
    Markers m;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        m.error = "no SOI";
        return m;
    }
    size_t i = 2;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {
            m.error = "marker expected at " + std::to_string(i);
            return m;
        }
        const uint8_t marker = b[i + 1];
        if (marker == 0xD9) {
            // True only if the marker is the last two bytes of the file, so anything appended
            // after the picture is noticed.
            m.endsWithEoi = i + 2 == b.size();
            return m;
        }
        // The length is stored high byte first and counts its own two bytes but not the marker. A
        // length of 4 therefore means a body of 2 bytes, with the next marker 6 bytes after this
        // one.
        const size_t length = (size_t(b[i + 2]) << 8) | b[i + 3];
        m.segments.push_back({marker, {b.begin() + long(i) + 4, b.begin() + long(i + 2 + length)}});
        i += 2 + length;
        // Scan data follows its header without any length, so its end has to be searched for. FF
        // 00 is an escaped data byte and D0 to D7 are restart markers inside the scan; any other
        // marker ends it and goes back to the outer loop.
        if (marker == 0xDA) {
            while (i + 1 < b.size()) {
                if (b[i] == 0xFF && b[i + 1] != 0x00) {
                    if (b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) {
                        ++m.restartMarkers;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
        }
    }
    m.error = "no EOI";
    return m;
}

class CoverJpegTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = ReadAsset("resources/cover.jpg");
        markers = ReadMarkers(bytes);
        ASSERT_EQ(markers.error, "");
    }
    // Returns the first segment with this marker, or null. The pointer refers into the fixture's
    // own list.
    const Segment* Find(uint8_t marker) const {
        for (const Segment& s : markers.segments) {
            if (s.marker == marker) {
                return &s;
            }
        }
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    Markers markers;
};

TEST_F(CoverJpegTest, StartsWithAJfif102HeaderAt72Dpi) {
    ASSERT_FALSE(markers.segments.empty());
    const Segment& app0 = markers.segments.front();
    ASSERT_EQ(app0.marker, 0xE0);
    ASSERT_GE(app0.body.size(), 12u);
    // The explicit length of 5 keeps the closing zero byte in the comparison; without it the
    // string would end at JFIF.
    EXPECT_EQ(std::string(app0.body.begin(), app0.body.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(app0.body[5], 1);  // major version
    EXPECT_EQ(app0.body[6], 2);  // minor version
    EXPECT_EQ(app0.body[7], 1);  // units: dots per inch
    EXPECT_EQ((app0.body[8] << 8) | app0.body[9], 72);
    EXPECT_EQ((app0.body[10] << 8) | app0.body[11], 72);
}

TEST_F(CoverJpegTest, IsBaseline8Bit409By529With420Sampling) {
    // These are the frame types other than baseline. C4, C8 and CC are left out because they are
    // not frame headers: C4, for one, holds the Huffman tables.
    for (uint8_t other : {0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
        EXPECT_EQ(Find(other), nullptr) << "frame type " << int(other);
    }
    const Segment* sof = Find(0xC0);
    ASSERT_NE(sof, nullptr);
    ASSERT_EQ(sof->body.size(), 6u + 3 * 3);
    EXPECT_EQ(sof->body[0], 8);
    EXPECT_EQ((sof->body[1] << 8) | sof->body[2], 529);
    EXPECT_EQ((sof->body[3] << 8) | sof->body[4], 409);
    EXPECT_EQ(sof->body[5], 3);
    // The high half of each value is the horizontal factor and the low half the vertical one.
    // Brightness at 2 x 2 against colour at 1 x 1 is 4:2:0. The keys are positions in the frame
    // header, not component ids.
    const std::map<int, int> sampling = {{0, 0x22}, {1, 0x11}, {2, 0x11}};
    for (const auto& [component, factors] : sampling) {
        EXPECT_EQ(sof->body[6 + 3 * component + 1], factors) << "component " << component;
    }
    int scans = 0;
    for (const Segment& s : markers.segments) {
        scans += s.marker == 0xDA ? 1 : 0;
    }
    EXPECT_EQ(scans, 1);
}

TEST_F(CoverJpegTest, UsesARestartIntervalAndRestartMarkers) {
    const Segment* dri = Find(0xDD);
    ASSERT_NE(dri, nullptr);
    ASSERT_EQ(dri->body.size(), 2u);
    const int interval = (dri->body[0] << 8) | dri->body[1];
    EXPECT_GT(interval, 0);
    // One marker between each pair of intervals of 16 x 16 MCUs.
    const int mcus = ((409 + 15) / 16) * ((529 + 15) / 16);
    // The picture is 26 x 34 = 884 MCUs. With an interval of 26, say, that makes 34 intervals and
    // 33 markers, as none follows the last; the division rounds up to count a short final
    // interval.
    EXPECT_EQ(markers.restartMarkers, (mcus + interval - 1) / interval - 1);
    EXPECT_TRUE(markers.endsWithEoi);
}

TEST_F(CoverJpegTest, WeighsTensOfKilobytes) {
    EXPECT_GE(bytes.size(), 20000u);
    EXPECT_LT(bytes.size(), 100000u);
}

TEST_F(CoverJpegTest, DecodesWithoutWarningsAsYCbCr) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.jpeg_color_space, JCS_YCbCr);
    EXPECT_FALSE(jpeg_has_multiple_scans(&cinfo));
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * cinfo.output_components);
    // libjpeg advances output_scanline itself as rows are read. All rows must be read before
    // jpeg_finish_decompress may be called.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // libjpeg carries on past recoverable damage and only counts it, so the count means something
    // only after the whole picture has been decoded.
    EXPECT_EQ(jerr.num_warnings, 0);
    jpeg_destroy_decompress(&cinfo);
}

}  // namespace
