#pragma once

#include <functional>

#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "PlayerController.h"
#include "SongListener.h"
#include "SongTimes.h"
#include "SoundLibrary.h"

namespace hollow {

// What the now-playing details take from outside the catalogue, asked afresh at each song.
struct AlbumDetails {
    std::function<QString()> artUrl;  // empty when there is no picture to point at
};

// The player as the desktop's media controls see it (now-playing panels, media keys,
// playerctl). Its properties and slots are those of the two media-player interfaces; the
// adaptors generated from their introspection files forward every call and read to them. It
// exists before the main window does, so the bus never shows the player's name without it; until
// the main window's controller is attached it answers that nothing plays and its controls do
// nothing. Songs are named as the album's catalogue names them.
class MprisPlayer : public QObject, public SongListener {
    Q_OBJECT
    // org.mpris.MediaPlayer2
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
    // org.mpris.MediaPlayer2.Player; Rate and Volume are fixed: writes to them change nothing.
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

  public:
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit MprisPlayer(QObject* parent = nullptr);

    // Follows the controller from now on, telling the song already on, if any; `window` is the
    // main window Raise brings up. Forgets both when the window is destroyed (it owns the
    // controller).
    void Attach(PlayerController& controller, QWidget& window, SoundLibrary& sound,
                SongTimes& times, AlbumDetails details);
    // The album's name as the readme gives it (empty when it gives none); told with the songs put
    // on from now on.
    void SetAlbumName(const QString& name) { albumName_ = name; }

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    // The program's app id: the installed desktop entry's name without its ".desktop".
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

    // "Playing" while the current song sounds, "Stopped" otherwise (the album has no pause).
    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    // The current song's details, as they were when it was put on; empty before the first.
    QVariantMap Metadata() const { return metadata_; }
    double Volume() const { return 1.0; }
    // How much of the current song has been heard, in microseconds.
    qlonglong Position() const;
    bool CanGoNext() const { return true; }
    bool CanGoPrevious() const { return true; }
    // True once a song is current: the media-player interface asks for it while one plays, and
    // desktop panels hide players without it. Play itself has nothing to do, the album plays on.
    bool CanPlay() const;
    bool CanPause() const { return false; }
    bool CanSeek() const { return false; }
    bool CanControl() const { return true; }

    // SongListener: a song was put on, by the album, a click or a remote control.
    void SongSelected(unsigned track) override;

  public slots:
    // Shows the main window and brings it to the front.
    void Raise();
    // Asks the program to end, as clicking "Exit" does.
    void Quit();
    // The song after the current one, as the album would play it on (10 wraps to 1).
    void Next();
    // The song before the current one (1 wraps to 10).
    void Previous();
    // Songs play to their end and cannot be paused, stopped or moved within.
    void Pause() {}
    void PlayPause() {}
    void Stop() {}
    void Play() {}
    void Seek(qlonglong /*offset*/) {}
    void SetPosition(const QDBusObjectPath& /*track*/, qlonglong /*position*/) {}
    void OpenUri(const QString& /*uri*/) {}

  signals:
    // Player properties with their new values, for the bus's PropertiesChanged signal.
    void PlayerPropertiesChanged(const QVariantMap& changed);
    // The song started again from its beginning without another song in between (its title was
    // clicked while it played): its track id stays, so only this tells that the time went back.
    void Seeked(qlonglong position);

  private:
    // The controller, while the window that owns it lives.
    PlayerController* Controller() const { return window_ != nullptr ? controller_ : nullptr; }

    QPointer<QWidget> window_;
    PlayerController* controller_ = nullptr;
    SoundLibrary* sound_ = nullptr;
    SongTimes* times_ = nullptr;
    AlbumDetails details_;
    QString albumName_;
    QVariantMap metadata_;
};

}  // namespace hollow
