#include "TestJpeg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <jpeglib.h>

#ifndef HOLLOW_DJPEG
#define HOLLOW_DJPEG "djpeg"
#endif

namespace hollow::test {

namespace {

std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) {
            return i;
        }
    }
    throw std::runtime_error("marker not found");
}

}  // namespace

std::vector<std::uint8_t> MakeTestJpeg(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0;
            const double dy = y - height / 3.0;
            const double ring = 0.5 + 0.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 9.0);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(255.0 * x / width);
            p[1] = static_cast<std::uint8_t>(255.0 * ring);
            p[2] = static_cast<std::uint8_t>(255.0 * y / height);
            if ((x / 40 + y / 40) % 5 == 0) {  // hard-edged tiles
                p[0] = static_cast<std::uint8_t>(255 - p[0]);
                p[2] = 30;
            }
        }
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.restart_in_rows = 2;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

std::vector<std::uint8_t> WithUndefinedHuffmanTable(std::vector<std::uint8_t> jpeg) {
    // SOS: FF DA, length (2), component count (1), then per component its id and table pair.
    const std::size_t sos = FindMarker(jpeg, 0xDA);
    jpeg.at(sos + 6) = 0x33;
    return jpeg;
}

std::vector<std::uint8_t> WithZeroHeight(std::vector<std::uint8_t> jpeg) {
    // SOF0: FF C0, length (2), precision (1), height (2), width (2), ...
    const std::size_t sof = FindMarker(jpeg, 0xC0);
    jpeg.at(sof + 5) = 0;
    jpeg.at(sof + 6) = 0;
    return jpeg;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> DecodeWithDjpeg(const std::string& path, const std::string& options,
                                          int* width, int* height) {
    const std::string command = std::string(HOLLOW_DJPEG) + " " + options + " -ppm '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    if (pclose(pipe) != 0) {
        return {};
    }
    // P6 header: magic, width, height, maximum value, one whitespace byte, then the pixels.
    std::istringstream header(output);
    std::string magic;
    int maxValue = 0;
    header >> magic >> *width >> *height >> maxValue;
    if (magic != "P6" || maxValue != 255) {
        return {};
    }
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    return std::vector<std::uint8_t>(output.begin() + static_cast<std::ptrdiff_t>(start),
                                     output.end());
}

}  // namespace hollow::test
