#include "PlayerSignalPacer.h"

#include "MprisPlayer.h"

namespace hollow {

PlayerSignalPacer::PlayerSignalPacer(MprisPlayer& player, std::chrono::milliseconds gap, Send send)
    : gap_(gap), send_(std::move(send)) {
    due_.setSingleShot(true);
    // Never early: a coarse timer may fire a little before its time.
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &PlayerSignalPacer::Flush);
    connect(&player, &MprisPlayer::PlayerPropertiesChanged, this,
            [this](const QVariantMap& changed) { Offer(changed, false); });
    connect(&player, &MprisPlayer::Seeked, this, [this](qlonglong) { Offer({}, true); });
}

void PlayerSignalPacer::Offer(const QVariantMap& changed, bool seeked) {
    pending_.insert(changed);
    seekedPending_ = seekedPending_ || seeked;
    if (due_.isActive()) {
        return;
    }
    const auto waited = std::chrono::milliseconds(sinceSent_.isValid() ? sinceSent_.elapsed() : 0);
    if (!sinceSent_.isValid() || waited >= gap_) {
        Flush();
    } else {
        due_.start(gap_ - waited);
    }
}

void PlayerSignalPacer::Flush() {
    if (pending_.isEmpty() && !seekedPending_) {
        return;
    }
    const QVariantMap changed = std::exchange(pending_, {});
    const bool seeked = std::exchange(seekedPending_, false);
    sinceSent_.start();
    send_(changed, seeked);
}

}  // namespace hollow
