#include "MprisPlayer.h"

#include <utility>

#include "MprisMetadata.h"
#include "TrackCatalogue.h"
#include "Unit1.h"

namespace hollow {

MprisPlayer::MprisPlayer(QObject* parent) : QObject(parent) {}

void MprisPlayer::Attach(TForm1& window, SoundLibrary& sound, SongTimes& times,
                         AlbumDetails details) {
    window_ = &window;
    sound_ = &sound;
    times_ = &times;
    details_ = std::move(details);
    window.Controller().SetSongListener(this);
    // The bus may come after the album has started: the song on now is told at once.
    if (window.Controller().CurrentTrack() != 0) {
        SongSelected(window.Controller().CurrentTrack());
    }
}

QString MprisPlayer::Identity() const {
    return QStringLiteral("Hollowdisk");
}

QString MprisPlayer::DesktopEntry() const {
    return QStringLiteral(HOLLOW_APP_ID);
}

QString MprisPlayer::PlaybackStatus() const {
    const bool sounding =
        window_ != nullptr && sound_->ChannelIsActive(window_->Controller().CurrentMusic()) != 0;
    return sounding ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

qlonglong MprisPlayer::Position() const {
    if (window_ == nullptr) {
        return 0;
    }
    return times_->MusicHeardMicroseconds(window_->Controller().CurrentMusic());
}

bool MprisPlayer::CanPlay() const {
    return window_ != nullptr && window_->Controller().CurrentTrack() != 0;
}

void MprisPlayer::SongSelected(unsigned track) {
    const TrackEntry* row = FindTrack(track);
    if (window_ == nullptr || row == nullptr) {
        return;
    }
    SongDetails song;
    song.track = track;
    song.title = QString::fromStdString(window_->TitleCaption(static_cast<int>(track)));
    song.composer = QString::fromStdString(row->composer);
    song.album = details_.albumName ? details_.albumName() : QString();
    song.lengthMicroseconds =
        times_->MusicDurationMicroseconds(window_->Controller().CurrentMusic());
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
    if (window_ == nullptr || !window_->isVisible()) {
        return;
    }
    if (window_->isMinimized()) {
        window_->showNormal();
    }
    window_->raise();
    window_->activateWindow();
}

void MprisPlayer::Quit() {
    if (window_ != nullptr) {
        window_->lbl_closeClick();
    }
}

void MprisPlayer::Next() {
    if (window_ != nullptr) {
        window_->Controller().Advance();
    }
}

void MprisPlayer::Previous() {
    if (window_ != nullptr) {
        window_->Controller().StepBack();
    }
}

}  // namespace hollow
