#pragma once

#include <chrono>
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace hollow {

class MprisPlayer;

// Tells the desktop of the player's changes at most once per `gap`: the first change after a
// quiet spell at once, every change that follows within the gap together once it has passed,
// so the last state always gets out. The album can change its song every tick (when no module
// loads, a new one is tried every 30 ms), and desktop panels redraw at every signal.
class PlayerSignalPacer : public QObject {
  public:
    // Sends one batch: the player properties that changed, with their latest values (may be
    // empty), and whether the song went back in time without changing (a Seeked signal, with
    // the position the player has when it is sent).
    using Send = std::function<void(const QVariantMap& changed, bool seeked)>;

    PlayerSignalPacer(MprisPlayer& player, std::chrono::milliseconds gap, Send send);

  private:
    void Offer(const QVariantMap& changed, bool seeked);
    void Flush();

    std::chrono::milliseconds gap_;
    Send send_;
    QVariantMap pending_;
    bool seekedPending_ = false;
    QElapsedTimer sinceSent_;
    QTimer due_;
};

}  // namespace hollow
