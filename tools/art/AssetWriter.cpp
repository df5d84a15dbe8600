#include "AssetWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "BmpWriter.h"
#include "CoverPainter.h"
#include "IconPainter.h"
#include "JpegWriter.h"
#include "NfoText.h"
#include "SkinGeometry.h"
#include "SkinPainter.h"

namespace hollow::art {

namespace {

void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

}  // namespace

void WriteAllAssets(const std::string& root) {
    const std::filesystem::path resources = std::filesystem::path(root) / "resources";
    const std::filesystem::path album = std::filesystem::path(root) / "album";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(album);

    const SkinGeometry geometry = BuildSkinGeometry();
    WriteFile(resources / "mask.bmp", EncodeBmp1(kSkinWidth, kSkinHeight, geometry.plate));
    WriteFile(resources / "skin.bmp", EncodeBmp24(PaintSkin(geometry)));
    WriteFile(resources / "cover.jpg", EncodeCoverJpeg(PaintCover(), 90));

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!PaintIcon(256).save(&buffer, "PNG")) {
        throw std::runtime_error("cannot encode the icon");
    }
    WriteFile(resources / "icon.png", png.constData(), size_t(png.size()));

    const std::string nfo = MakeReadmeNfo();
    WriteFile(album / "readme.nfo", nfo.data(), nfo.size());
}

}  // namespace hollow::art
