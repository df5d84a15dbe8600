#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "HearingWatch.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kQuiet = 5'000 * kMs;

// The heard time of each song, set by the test; asking about song 0 is a fault.
class HeardTimes : public hollow::SongTimes {
  public:
    std::map<hollow::MusicHandle, std::int64_t> heard;
    int askedAboutNoSong = 0;

    std::int64_t MusicDurationMicroseconds(hollow::MusicHandle /*handle*/) override {
        return kUnknown;
    }
    std::int64_t MusicHeardMicroseconds(hollow::MusicHandle handle) override {
        askedAboutNoSong += handle == 0 ? 1 : 0;
        const auto found = heard.find(handle);
        return found == heard.end() ? 0 : found->second;
    }
};

struct Step {
    std::int64_t atMs;
    hollow::MusicHandle song;
    std::int64_t heardUs;  // what the library tells of `song` at that moment
    bool sounding;
};

void Walk(const char* what, std::initializer_list<Step> steps) {
    HeardTimes times;
    hollow::HearingWatch watch(times, kQuiet);
    for (const Step& step : steps) {
        times.heard[step.song] = step.heardUs;
        EXPECT_EQ(watch.Look(step.song, step.atMs * kMs), step.sounding)
            << what << ", at " << step.atMs << " ms";
    }
    EXPECT_EQ(times.askedAboutNoSong, 0) << what;
}

TEST(HearingWatch, SoundIsHeardWhileTheHeardTimeMovesAndStopsAfterAQuietSpell) {
    Walk("a song loaded but not heard yet, then heard",
         {{0, 1, 0, false}, {250, 1, 0, false}, {500, 1, 120'000, true}, {750, 1, 370'000, true}});
    Walk("the server gone: the time stands still", {{0, 1, 100'000, true},
                                                    {250, 1, 350'000, true},
                                                    {2'000, 1, 350'000, true},
                                                    {5'249, 1, 350'000, true},
                                                    {5'250, 1, 350'000, false},
                                                    {9'000, 1, 350'000, false},
                                                    {9'250, 1, 600'000, true}});
    Walk("one song after another, the next one not heard at once",
         {{0, 1, 100'000, true}, {250, 2, 0, true}, {2'000, 2, 0, true}, {2'250, 2, 10, true}});
    Walk("a song that starts again from its beginning",
         {{0, 3, 4'000'000, true}, {6'000, 3, 4'000'000, false}, {6'250, 3, 20'000, true}});
    Walk("a handle changes to another song heard at the same time",
         {{0, 4, 500, true}, {5'500, 5, 500, true}});
    Walk("every module unloadable: no song at all",
         {{0, 0, 0, false}, {250, 0, 0, false}, {60'000, 0, 0, false}});
    Walk("sound, then nothing loads any more",
         {{0, 6, 100'000, true}, {250, 0, 0, true}, {4'999, 0, 0, true}, {5'000, 0, 0, false}});
}

}  // namespace
