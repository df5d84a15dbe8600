#pragma once

#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "HearingWatch.h"
#include "MprisPlayer.h"
#include "PlayerController.h"
#include "SleepInhibitor.h"
#include "SongTimes.h"
#include "SoundLibrary.h"

namespace hollow {

class PlayerSignalPacer;

// The player as the desktop knows it: in the media controls, and keeping the machine awake
// while the album is heard. The session bus and the main window come in either order, whenever
// they come; until both are there, the desktop is told nothing.
class DesktopPresence : public QObject {
  public:
    explicit DesktopPresence(SongTimes& times);
    ~DesktopPresence() override;

    MprisPlayer& Player() { return player_; }

    // The main window and the controller it owns, as soon as they exist, with what the media
    // controls show of its songs.
    void WindowCreated(QWidget& window, PlayerController& controller, SoundLibrary& sound,
                       AlbumDetails details);
    // The album's name, taken from the readme where it is read.
    void AlbumNameRead(const QString& name) { player_.SetAlbumName(name); }
    // The session bus, once the player's objects are on it; `published` when the media-player
    // name is this player's.
    void Connected(const QDBusConnection& bus, bool published);
    // The program's end, once the windows are gone: lets go of the inhibitor.
    void End();

  private:
    void Follow();
    void LookAtSound();
    void SendPlayerChanges(const QVariantMap& changed, bool seeked);

    MprisPlayer player_;
    SongTimes& times_;
    QPointer<QWidget> window_;
    PlayerController* controller_ = nullptr;  // while window_, which owns it, lives
    SoundLibrary* sound_ = nullptr;
    AlbumDetails details_;
    std::optional<QDBusConnection> bus_;
    bool published_ = false;
    bool following_ = false;
    SleepInhibitor inhibitor_;
    HearingWatch hearing_;
    QTimer hearingPoll_;
    std::unique_ptr<PlayerSignalPacer> pacer_;
};

}  // namespace hollow
