/*
 * Finds a song's fixed gain by file name in a table built at compile time.
 */
#include "MasterGains.h"

#include <stdexcept>
#include <string_view>

namespace hollow::mod {
namespace {

struct PinnedGain {
    // Views of string literals, which live as long as the program.
    std::string_view fileName;
    double gain;
};

// Printed by `make_album --remaster`; paste its table here after changing a song.
constexpr PinnedGain kGains[] = {
    {"orv-1.xm", 1.4457184540283461}, {"orv-2.it", 1.6196224683551128},
    {"orv-3.xm", 1.390000229090558},  {"orv-4.it", 1.2477217688068905},
    {"orv-5.it", 1.6234789239151839}, {"orv-6.it", 1.3416149435236719},
    {"orv-7.xm", 1.7455150605721801}, {"orv-8.xm", 1.1424936357011157},
    {"orv-9.xm", 1.3531225896032595}, {"orv-10.xm", 1.3209173289671927},
};

}  // namespace

// Compares the whole name, extension included, so "orv-2.xm" does not match "orv-2.it" and throws.
// There is no default gain to fall back on.
double MasterGain(const std::string& fileName) {
    for (const PinnedGain& pinned : kGains) {
        if (pinned.fileName == fileName) {
            return pinned.gain;
        }
    }
    throw std::invalid_argument("no mastering gain pinned for " + fileName +
                                " (run make_album --remaster)");
}

}  // namespace hollow::mod
