/*
 * Generates the art and text files of the program under a given root folder, in resources and
 * album. The painters and encoders supply the contents in memory, and the file helpers here write
 * them out and turn a failure into an exception. An exception ends the run at once, leaving the
 * files already written in place.
 */
#include "AssetWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BmpWriter.h"
#include "CoverPainter.h"
#include "IconPainter.h"
#include "JpegWriter.h"
#include "NfoText.h"
#include "OutsideInputs.h"
#include "SkinGeometry.h"
#include "SkinPainter.h"

namespace hollow::art {

namespace {

void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    // One check after close() covers everything: a failed open or write leaves the stream in a
    // failed state, and buffered data may only fail when close() flushes it.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

void WriteIcon(const std::filesystem::path& path, int size) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failed encoding throws before an existing file is
    // truncated.
    if (!PaintIcon(size).save(&buffer, "PNG")) {
        throw std::runtime_error("cannot encode the icon");
    }
    WriteFile(path, png.constData(), size_t(png.size()));
}

}  // namespace

void WriteAllAssets(const std::string& root) {
    const std::filesystem::path resources = std::filesystem::path(root) / "resources";
    const std::filesystem::path album = std::filesystem::path(root) / "album";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(album);

    // The mask and the skin are both made from this one geometry, so their outlines come from the
    // same source.
    const SkinGeometry geometry = BuildSkinGeometry();
    WriteFile(resources / "mask.bmp", EncodeBmp1(kSkinWidth, kSkinHeight, geometry.plate));
    WriteFile(resources / "skin.bmp", EncodeBmp24(PaintSkin(geometry)));
    WriteFile(resources / "cover.jpg", EncodeCoverJpeg(PaintCover(), 90));

    // The window's icon, and each size an icon theme asks for, painted at that size.
    WriteIcon(resources / "icon.png", 256);
    // The folder has to exist before the loop, since opening an output file does not create it.
    std::filesystem::create_directories(resources / "icons");
    for (const int size : kThemeIconSizes) {
        WriteIcon(resources / "icons" / ("hollowdisk-" + std::to_string(size) + ".png"), size);
    }

    const std::string inputs = DescribeOutsideInputs();
    WriteFile(resources / "art-inputs.txt", inputs.data(), inputs.size());

    const std::string nfo = MakeReadmeNfo();
    WriteFile(album / "readme.nfo", nfo.data(), nfo.size());
}

}  // namespace hollow::art
