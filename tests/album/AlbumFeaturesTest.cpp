// The album as composed covers what a player of these formats must handle, and each song is a
// full arrangement rather than a test tone.

#include <gtest/gtest.h>

#include <set>

#include "Album.h"
#include "Composer.h"
#include "TrackCatalogue.h"

namespace {

using namespace hollow::mod;

struct Composed {
    SongSheet sheet;
    Module module;
};

const std::vector<Composed>& Songs() {
    static const std::vector<Composed> songs = [] {
        std::vector<Composed> out;
        for (SongSheet& s : AlbumSongs()) {
            Module m = Compose(s);
            out.push_back({std::move(s), std::move(m)});
        }
        return out;
    }();
    return songs;
}

bool EndsByJumpingBack(const Module& m) {
    const Pattern& last = m.patterns[m.orders.back()];
    for (int ch = 0; ch < last.channels; ++ch) {
        const Cell& c = last.at(last.rows - 1, ch);
        if (c.fx == Fx::PositionJump && c.param < static_cast<int>(m.orders.size()) - 1)
            return true;
    }
    return false;
}

TEST(AlbumFeatures, CoversTheFormatsFeatures) {
    bool jumpBack = false, wide = false, filter = false, xmVibratoAndPan = false;
    bool eightBit = false, sixteenBit = false;
    for (const Composed& c : Songs()) {
        const Module& m = c.module;
        jumpBack |= EndsByJumpingBack(m);
        wide |= m.channels >= 16;
        bool volumeEnvelope = false, newNoteAction = false;
        for (const Instrument& ins : m.instruments) {
            volumeEnvelope |= ins.volumeEnvelope.enabled();
            newNoteAction |= ins.nna != NewNoteAction::Cut;
            if (c.sheet.format == Format::It) {
                filter |= ins.filterCutoff >= 0 && ins.filterResonance > 0;
            } else {
                xmVibratoAndPan |= ins.vibrato.depth > 0 && ins.panningEnvelope.enabled();
            }
            for (const Sample& s : ins.samples)
                (s.sixteenBit ? sixteenBit : eightBit) = true;
        }
        if (c.sheet.format == Format::It) {
            EXPECT_TRUE(volumeEnvelope && newNoteAction) << c.sheet.fileName;
        }
    }
    EXPECT_TRUE(jumpBack);
    EXPECT_TRUE(wide);
    EXPECT_TRUE(filter);
    EXPECT_TRUE(xmVibratoAndPan);
    EXPECT_TRUE(eightBit && sixteenBit);
}

TEST(AlbumFeatures, FileNamesAndFormatsFollowTheCatalogue) {
    ASSERT_EQ(Songs().size(), static_cast<std::size_t>(hollow::kTrackCount));
    for (int i = 0; i < hollow::kTrackCount; ++i) {
        const SongSheet& sheet = Songs()[i].sheet;
        EXPECT_EQ(sheet.fileName, hollow::kTracks[i].fileName);
        EXPECT_EQ(sheet.title, hollow::kTracks[i].title);
        EXPECT_STREQ(sheet.format == Format::Xm ? "XM" : "IT", hollow::kTracks[i].format);
    }
}

TEST(AlbumFeatures, EverySongIsAnArrangementOfItsOwn) {
    std::set<int> keys, tempos;
    for (const Composed& c : Songs()) {
        const Roles& r = c.sheet.roles;
        EXPECT_TRUE(r.kick && r.snare && r.hat && r.bass && (r.chord || r.stab) && r.lead)
            << c.sheet.fileName;
        // An intro without the lead, a lead somewhere, and more sections than one.
        EXPECT_EQ(c.sheet.sections.front().lead, 0) << c.sheet.fileName;
        EXPECT_GE(c.sheet.sections.size(), 5u) << c.sheet.fileName;
        // Orders reuse patterns, as tracker songs do, yet the song is not one loop.
        EXPECT_GT(c.module.patterns.size(), 8u) << c.sheet.fileName;
        keys.insert(c.sheet.key % 12);
        tempos.insert(c.module.tempo * 6 / c.module.speed);
    }
    EXPECT_GE(keys.size(), 7u);
    EXPECT_GE(tempos.size(), 7u);
}

}  // namespace
