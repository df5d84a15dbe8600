#include "JpegPicture.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it builds on: the library's message codes.
#include <jerror.h>

namespace hollow {

namespace {

constexpr int kQuantisedColours = 236;

// libjpeg reports fatal errors by calling error_exit, which must not return. We jump back to
// the one frame that called into the library; only C frames of the library lie in between, so
// no C++ destructor is skipped.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void JumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->escape, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

class Decompressor {
  public:
    explicit Decompressor(const std::vector<std::uint8_t>& bytes) : info_{}, trap_{} {
        info_.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = JumpOut;
        trap_.manager.emit_message = IgnoreMessage;
        trap_.manager.output_message = IgnoreOutput;
        try {
            Guard([&bytes](j_decompress_ptr info) {
                jpeg_create_decompress(info);
                jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
                jpeg_read_header(info, TRUE);
            });
        } catch (...) {
            jpeg_destroy_decompress(&info_);
            throw;
        }
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Runs a step of library calls; a library error inside it surfaces as JpegError. A step may
    // hold only trivially destructible locals, since a library error leaves it by longjmp.
    template <typename Step>
    void Guard(const Step& step) {
        if (setjmp(trap_.escape) != 0) {
            throw JpegError(trap_.manager.msg_code);
        }
        step(&info_);
    }

    jpeg_decompress_struct& Info() { return info_; }

  private:
    jpeg_decompress_struct info_;
    ErrorTrap trap_;
};

}  // namespace

JpegError::JpegError(int messageCode)
    : std::runtime_error("JPEG error #" + std::to_string(messageCode)), messageCode_(messageCode) {}

JpegPicture::JpegPicture(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    Decompressor decompressor(bytes_);
    const jpeg_decompress_struct& info = decompressor.Info();
    header_.width = static_cast<int>(info.image_width);
    header_.height = static_cast<int>(info.image_height);
    header_.components = info.num_components;
    header_.colourSpace = info.jpeg_color_space;
    header_.progressive = info.progressive_mode != 0;
}

DecodedPicture JpegPicture::Decode(JpegColours colours) const {
    ++decodeCount_;
    if (static_cast<long long>(header_.width) * header_.height > kLargestPixels) {
        throw JpegError(JERR_IMAGE_TOO_BIG);
    }
    Decompressor decompressor(bytes_);
    decompressor.Guard([colours](j_decompress_ptr info) {
        info->scale_num = 1;
        info->scale_denom = 1;
        info->dct_method = JDCT_ISLOW;
        info->do_fancy_upsampling = TRUE;
        info->out_color_space = JCS_RGB;
        if (colours == JpegColours::kPalette236) {
            info->quantize_colors = TRUE;
            info->two_pass_quantize = TRUE;
            info->desired_number_of_colors = kQuantisedColours;
            info->dither_mode = JDITHER_FS;
        }
        // With the two-pass quantiser this also runs the first pass that chooses the palette.
        jpeg_start_decompress(info);
    });

    jpeg_decompress_struct& info = decompressor.Info();
    DecodedPicture picture;
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) *
                                 static_cast<std::size_t>(info.output_components);
    picture.pixels.resize(rowBytes * info.output_height);
    if (info.quantize_colors) {
        picture.palette.resize(static_cast<std::size_t>(info.actual_number_of_colors));
        for (std::size_t i = 0; i < picture.palette.size(); ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                picture.palette[i][c] = info.colormap[c][i];
            }
        }
    }

    std::uint8_t* const pixels = picture.pixels.data();
    decompressor.Guard([pixels, rowBytes](j_decompress_ptr info) {
        while (info->output_scanline < info->output_height) {
            JSAMPROW row = pixels + rowBytes * info->output_scanline;
            jpeg_read_scanlines(info, &row, 1);
        }
        jpeg_finish_decompress(info);
    });
    return picture;
}

}  // namespace hollow
