// The generator reproduces the committed artwork. What depends on our code alone must come out
// the same on any machine; what also depends on the machine's fonts, FreeType and libjpeg (listed
// in resources/art-inputs.txt) must come out the same on those very inputs, and close to it after
// Debian updates one of them, so that a change in our painting still shows but a shifted glyph
// edge or an encoder's rounding does not fail the build.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QImage Decoded(const fs::path& path) {
    return QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_ARGB32);
}

class AssetRegeneration : public ::testing::Test {
  protected:
    // The generator runs once, into a fresh folder, for all the checks.
    static void SetUpTestSuite() {
        char folder[] = "/tmp/hollow-art-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fresh_ = new fs::path(folder);
        const std::string tool = HOLLOW_ART_TOOL;
        char* argv[] = {const_cast<char*>(tool.c_str()), folder, nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "generator failed";
    }
    static void TearDownTestSuite() {
        if (fresh_ != nullptr) {
            fs::remove_all(*fresh_);
        }
        delete fresh_;
        fresh_ = nullptr;
    }

    static fs::path Fresh(const char* file) { return *fresh_ / file; }
    static fs::path Committed(const char* file) { return fs::path(HOLLOW_SOURCE_DIR) / file; }

    static fs::path* fresh_;
};

fs::path* AssetRegeneration::fresh_ = nullptr;

TEST_F(AssetRegeneration, WhatOurCodeAloneMakesComesOutTheSame) {
    ASSERT_NE(fresh_, nullptr);
    for (const char* file : {"resources/mask.bmp", "album/readme.nfo"}) {
        const std::string fresh = ReadBytes(Fresh(file));
        EXPECT_FALSE(fresh.empty()) << file;
        EXPECT_TRUE(fresh == ReadBytes(Committed(file)))
            << file << " differs from its regenerated version";
    }
    // The icons' pixels are ours; their PNG bytes belong to the encoder Qt was built with.
    for (const char* file :
         {"resources/icon.png", "resources/icons/hollowdisk-16.png",
          "resources/icons/hollowdisk-24.png", "resources/icons/hollowdisk-32.png",
          "resources/icons/hollowdisk-48.png", "resources/icons/hollowdisk-64.png",
          "resources/icons/hollowdisk-128.png"}) {
        const QImage fresh = Decoded(Fresh(file));
        EXPECT_FALSE(fresh.isNull()) << file;
        EXPECT_TRUE(fresh == Decoded(Committed(file)))
            << file << " differs from its regenerated version";
    }
}

// Share of pixels with a channel more than `tolerance` apart, and the mean channel difference.
struct Difference {
    double farPixels = 1;
    double meanChannel = 255;
};

Difference Compare(const QImage& a, const QImage& b, int tolerance) {
    Difference d;
    if (a.size() != b.size() || a.isNull()) {
        return d;
    }
    long long far = 0;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x]));
            const int dg = std::abs(qGreen(pa[x]) - qGreen(pb[x]));
            const int db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            far += std::max({dr, dg, db}) > tolerance;
            sum += dr + dg + db;
        }
    }
    const double pixels = double(a.width()) * a.height();
    d.farPixels = far / pixels;
    d.meanChannel = sum / (3 * pixels);
    return d;
}

TEST_F(AssetRegeneration, SkinAndCoverMatchOnTheirRecordedInputsAndStayCloseAfterUpdates) {
    ASSERT_NE(fresh_, nullptr);
    const std::string inputs = ReadBytes(Fresh("resources/art-inputs.txt"));
    const std::string recorded = ReadBytes(Committed("resources/art-inputs.txt"));
    ASSERT_FALSE(inputs.empty());
    const bool sameInputs = inputs == recorded;
    RecordProperty("same_outside_inputs", sameInputs ? "yes" : "no");
    if (!sameInputs) {
        std::cout << "fonts or libraries changed since the artwork was made; comparing pixels.\n"
                  << "recorded:\n"
                  << recorded << "now:\n"
                  << inputs;
    }
    for (const char* file : {"resources/skin.bmp", "resources/cover.jpg"}) {
        if (sameInputs) {
            EXPECT_TRUE(ReadBytes(Fresh(file)) == ReadBytes(Committed(file)))
                << file << " differs from its regenerated version";
            continue;
        }
        // Lettering covers a few percent of either picture, so a change to the painting itself
        // (a moved control, another colour, other noise) goes well past these bounds.
        const Difference d = Compare(Decoded(Fresh(file)), Decoded(Committed(file)), 24);
        EXPECT_LT(d.farPixels, 0.01) << file;
        EXPECT_LT(d.meanChannel, 1.0) << file;
    }
}

}  // namespace
