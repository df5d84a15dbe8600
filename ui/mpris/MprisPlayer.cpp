#include "MprisPlayer.h"

#include <utility>

#include "HollowApplication.h"
#include "MprisMetadata.h"
#include "TrackCatalogue.h"

namespace hollow {

MprisPlayer::MprisPlayer(QObject* parent) : QObject(parent) {}

void MprisPlayer::Attach(PlayerController& controller, QWidget& window, SoundLibrary& sound,
                         SongTimes& times, AlbumDetails details) {
    window_ = &window;
    controller_ = &controller;
    sound_ = &sound;
    times_ = &times;
    details_ = std::move(details);
    controller.SetSongListener(this);
    // The bus may come after the album has started: the song on now is told at once.
    if (controller.CurrentTrack() != 0) {
        SongSelected(controller.CurrentTrack());
    }
}

QString MprisPlayer::Identity() const {
    return QStringLiteral("Hollowdisk");
}

QString MprisPlayer::DesktopEntry() const {
    return QStringLiteral(HOLLOW_APP_ID);
}

QString MprisPlayer::PlaybackStatus() const {
    const PlayerController* controller = Controller();
    const bool sounding =
        controller != nullptr && sound_->ChannelIsActive(controller->CurrentMusic()) != 0;
    return sounding ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

qlonglong MprisPlayer::Position() const {
    const PlayerController* controller = Controller();
    if (controller == nullptr) {
        return 0;
    }
    return times_->MusicHeardMicroseconds(controller->CurrentMusic());
}

bool MprisPlayer::CanPlay() const {
    const PlayerController* controller = Controller();
    return controller != nullptr && controller->CurrentTrack() != 0;
}

void MprisPlayer::SongSelected(unsigned track) {
    const TrackEntry* row = FindTrack(track);
    const PlayerController* controller = Controller();
    if (controller == nullptr || row == nullptr) {
        return;
    }
    SongDetails song;
    song.track = track;
    song.title = QString::fromUtf8(row->title);
    song.composer = QString::fromUtf8(row->composer);
    song.album = albumName_;
    song.lengthMicroseconds = times_->MusicDurationMicroseconds(controller->CurrentMusic());
    song.artUrl = details_.artUrl ? details_.artUrl() : QString();
    const QVariantMap previous = std::exchange(metadata_, SongMetadata(song));
    if (previous.value(QStringLiteral("xesam:trackNumber")) == static_cast<int>(track)) {
        emit Seeked(0);
    }
    emit PlayerPropertiesChanged({{QStringLiteral("Metadata"), metadata_},
                                  {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
                                  {QStringLiteral("CanPlay"), CanPlay()}});
}

void MprisPlayer::Raise() {
    // Before start-up has shown the window (an error box may still be up) it stays as it is:
    // start-up shows it in its own time.
    if (Controller() == nullptr || !window_->isVisible()) {
        return;
    }
    if (window_->isMinimized()) {
        window_->showNormal();
    }
    window_->raise();
    window_->activateWindow();
}

void MprisPlayer::Quit() {
    HollowApplication* app = HollowApplication::Instance();
    if (Controller() != nullptr && app != nullptr) {
        app->RequestEnd();
    }
}

void MprisPlayer::Next() {
    if (PlayerController* controller = Controller()) {
        controller->Advance();
    }
}

void MprisPlayer::Previous() {
    if (PlayerController* controller = Controller()) {
        controller->StepBack();
    }
}

}  // namespace hollow
