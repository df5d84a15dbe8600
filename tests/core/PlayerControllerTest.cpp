#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlaybackTick.h"
#include "PlayerController.h"
#include "RecordingPlayerSink.h"
#include "RecordingSoundLibrary.h"

namespace {

using hollow::InfoLabel;
using hollow::PlayerController;
using hollow::testing::RecordingPlayerSink;
using hollow::testing::RecordingSoundLibrary;

struct Player {
    RecordingSoundLibrary sound;
    RecordingPlayerSink sink;
    PlayerController controller{sound, sink};

    void Tick() { hollow::RunPlaybackTick(controller, sound, sink); }
    std::string PlayingFile() const { return sound.FileOf(controller.CurrentMusic()); }
};

TEST(PlayerController, FormCreateInitialisesThenStartsTheLibrary) {
    Player p;
    EXPECT_TRUE(p.controller.FormCreate(0x4242));
    EXPECT_EQ(p.sound.calls, (std::vector<std::string>{"Init -1 44100 16 16962", "Start"}));
    EXPECT_EQ(p.controller.CurrentTrack(), 0);
    EXPECT_EQ(p.controller.CurrentMusic(), 0u);
}

TEST(PlayerController, RefusedLibraryIsReportedAndNotStarted) {
    Player p;
    p.sound.initSucceeds = false;
    EXPECT_FALSE(p.controller.FormCreate(1));
    EXPECT_EQ(p.sound.calls.back(), "Init -1 44100 16 1");
    p.controller.FormDestroy();  // the halt still releases
    EXPECT_EQ(p.sound.calls, (std::vector<std::string>{"Init -1 44100 16 1", "Free"}));
}

TEST(PlayerController, SelectTrackShowsTheRowThenReplacesTheModule) {
    Player p;
    p.sink.titles[4] = "caption as the label shows it";
    p.controller.SelectTrack(4);
    EXPECT_EQ(p.sink.Info(InfoLabel::Song), "caption as the label shows it");
    EXPECT_EQ(p.sink.Info(InfoLabel::Tracker), "GrindleBaked");
    EXPECT_EQ(p.sink.Info(InfoLabel::Time), "3:40");
    EXPECT_EQ(p.sink.Info(InfoLabel::Size), "2,383k");
    EXPECT_EQ(p.sink.Info(InfoLabel::Format), "IT");
    EXPECT_EQ(p.controller.CurrentTrack(), 4);
    EXPECT_EQ(p.sound.calls, (std::vector<std::string>{"MusicFree 0", "MusicLoad 0 orv-4.it 0 0 1",
                                                       "MusicGetLength 1 0", "MusicPlay 1"}));
    EXPECT_EQ(p.sink.sliderMax, 12);

    p.sound.calls.clear();
    p.controller.SelectTrack(4);  // the playing title restarts
    EXPECT_EQ(p.sound.calls, (std::vector<std::string>{"MusicFree 1", "MusicLoad 0 orv-4.it 0 0 1",
                                                       "MusicGetLength 2 0", "MusicPlay 2"}));
}

TEST(PlayerController, NumbersOutsideTheListChangeNothing) {
    Player p;
    p.controller.SelectTrack(2);
    const auto info = p.sink.info;
    const auto calls = p.sound.calls.size();
    for (unsigned n : {0u, 11u, 256u}) {
        p.controller.SelectTrack(n);
    }
    EXPECT_EQ(p.sink.info, info);
    EXPECT_EQ(p.sound.calls.size(), calls);
    EXPECT_EQ(p.controller.CurrentTrack(), 2);
}

TEST(PlayerController, FirstTickStartsRowOneAndLabelsKeepTheirDesignCaptionsBefore) {
    Player p;
    ASSERT_TRUE(p.controller.FormCreate(0));
    EXPECT_EQ(p.sink.info[0], "song");
    EXPECT_EQ(p.sink.info[4], "form");
    p.Tick();
    EXPECT_EQ(p.controller.CurrentTrack(), 1);
    EXPECT_EQ(p.PlayingFile(), "orv-1.xm");
    EXPECT_EQ(p.sink.Info(InfoLabel::Song), "The Silent Vessel");
}

TEST(PlayerController, AlbumWrapsFromTenToOneAndContinuesFromAClickedTitle) {
    Player p;
    p.Tick();
    for (unsigned expected = 2; expected <= 10; ++expected) {
        p.sound.EndSong(p.controller.CurrentMusic());
        p.Tick();
        EXPECT_EQ(p.controller.CurrentTrack(), expected);
    }
    p.sound.EndSong(p.controller.CurrentMusic());
    p.Tick();
    EXPECT_EQ(p.controller.CurrentTrack(), 1);
    EXPECT_EQ(p.PlayingFile(), "orv-1.xm");

    p.controller.SelectTrack(3);  // a click
    p.Tick();                     // still playing: no advance
    EXPECT_EQ(p.PlayingFile(), "orv-3.xm");
    p.sound.EndSong(p.controller.CurrentMusic());
    p.Tick();
    EXPECT_EQ(p.PlayingFile(), "orv-4.it");
}

TEST(PlayerController, MissingFileShowsItsRowForOneTickThenTheNextPlays) {
    Player p;
    p.sound.missingFiles = {"orv-2.it"};
    p.Tick();
    p.sound.EndSong(p.controller.CurrentMusic());
    p.Tick();
    EXPECT_EQ(p.controller.CurrentTrack(), 2);
    EXPECT_EQ(p.controller.CurrentMusic(), 0u);
    EXPECT_EQ(p.sink.Info(InfoLabel::Tracker), "Cipher Gale");
    EXPECT_EQ(p.sink.sliderMax, -1);  // the error answer puts the thumb at the far end
    p.Tick();
    EXPECT_EQ(p.controller.CurrentTrack(), 3);
    EXPECT_EQ(p.PlayingFile(), "orv-3.xm");
    EXPECT_EQ(p.sink.Info(InfoLabel::Tracker), "QolV");
}

TEST(PlayerController, WithEveryFileMissingEachTickStepsOneRow) {
    Player p;
    for (const auto& row : hollow::kTracks) {
        p.sound.missingFiles.insert(row.fileName);
    }
    for (int tick = 0; tick < 25; ++tick) {
        p.Tick();
        EXPECT_EQ(p.controller.CurrentTrack(), tick % 10 + 1);
        EXPECT_EQ(p.controller.CurrentMusic(), 0u);
    }
}

// Notes each selection with the module that was playing when it was told.
struct SelectionLog : hollow::SongListener {
    explicit SelectionLog(const Player& p) : player(p) {}
    void SongSelected(unsigned track) override {
        told.push_back(std::to_string(track) + " " + player.PlayingFile());
    }
    const Player& player;
    std::vector<std::string> told;
};

TEST(PlayerController, StepBackWrapsFromOneAndFromNothingToTen) {
    Player p;
    p.controller.StepBack();  // nothing chosen yet
    EXPECT_EQ(p.controller.CurrentTrack(), 10);
    EXPECT_EQ(p.PlayingFile(), "orv-10.xm");
    p.controller.StepBack();
    EXPECT_EQ(p.controller.CurrentTrack(), 9);
    EXPECT_EQ(p.sink.Info(InfoLabel::Tracker), "Dagorth");
    p.controller.SelectTrack(1);
    p.controller.StepBack();
    EXPECT_EQ(p.controller.CurrentTrack(), 10);
}

TEST(PlayerController, ListenerHearsOfEverySelectionOnceTheNewModuleIsOn) {
    Player p;
    SelectionLog log(p);
    p.controller.SetSongListener(&log);
    p.sound.missingFiles = {"orv-3.xm"};
    p.Tick();                     // the album starts
    p.controller.SelectTrack(2);  // a click
    p.Tick();                     // still playing: nothing to tell
    p.controller.Advance();       // song 3 fails to load and is told all the same
    p.controller.StepBack();
    p.controller.SelectTrack(11);  // not a row: nothing happens
    EXPECT_EQ(log.told, (std::vector<std::string>{"1 orv-1.xm", "2 orv-2.it", "3 ", "2 orv-2.it"}));
    p.controller.SetSongListener(nullptr);
    p.controller.Advance();
    EXPECT_EQ(log.told.size(), 4u);
}

}  // namespace
