#include "DesktopPresence.h"

#include <chrono>

#include <QCoreApplication>
#include <QDBusMessage>

#include "PlayerSignalPacer.h"

namespace hollow {
namespace {

using namespace std::chrono_literals;

// What the desktop's power menu shows while the inhibitor is held.
const QString kReason = QStringLiteral("Playing music");
// Often enough to take the inhibitor well within a second of the first sound.
constexpr auto kHearingPoll = 250ms;
// Silence this long lets the machine sleep again; songs follow each other far faster.
constexpr std::int64_t kQuietNs = 5'000'000'000;
// Desktop panels redraw at every signal; a few a second at most.
constexpr auto kSignalGap = 250ms;
// The end waits this long at most for the bus to take in the inhibitor's release.
constexpr auto kReleaseLimit = 1000ms;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

DesktopPresence::DesktopPresence(SongTimes& times)
    : times_(times), inhibitor_(QStringLiteral(HOLLOW_APP_ID), kReason), hearing_(times, kQuietNs) {
    hearingPoll_.setInterval(kHearingPoll);
    connect(&hearingPoll_, &QTimer::timeout, this, &DesktopPresence::LookAtSound);
    // The loop has ended: nothing more is heard that the inhibitor should follow.
    connect(qApp, &QCoreApplication::aboutToQuit, &hearingPoll_, &QTimer::stop);
}

DesktopPresence::~DesktopPresence() = default;

void DesktopPresence::WindowCreated(QWidget& window, PlayerController& controller,
                                    SoundLibrary& sound, AlbumDetails details) {
    window_ = &window;
    controller_ = &controller;
    sound_ = &sound;
    details_ = std::move(details);
    Follow();
}

void DesktopPresence::Connected(const QDBusConnection& bus, bool published) {
    bus_ = bus;
    published_ = published;
    inhibitor_.SetConnection(bus);
    if (published) {
        pacer_ = std::make_unique<PlayerSignalPacer>(
            player_, kSignalGap, [this](const QVariantMap& changed, bool seeked) {
                SendPlayerChanges(changed, seeked);
            });
    }
    Follow();
}

void DesktopPresence::Follow() {
    if (following_ || window_ == nullptr || !bus_) {
        return;
    }
    following_ = true;
    if (published_) {
        player_.Attach(*controller_, *window_, *sound_, times_, std::move(details_));
    }
    hearingPoll_.start();
    LookAtSound();
}

void DesktopPresence::LookAtSound() {
    if (window_ == nullptr) {
        hearingPoll_.stop();
        return;
    }
    inhibitor_.SetWanted(hearing_.Look(controller_->CurrentMusic(), NowNs()));
}

void DesktopPresence::End() {
    hearingPoll_.stop();
    inhibitor_.ReleaseForEnd(kReleaseLimit);
}

void DesktopPresence::SendPlayerChanges(const QVariantMap& changed, bool seeked) {
    const QString path = QString::fromLatin1(MprisPlayer::kObjectPath);
    const QString player = QString::fromLatin1(MprisPlayer::kPlayerInterface);
    if (!changed.isEmpty()) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        signal << player << changed << QStringList();
        bus_->send(signal);
    }
    if (seeked) {
        QDBusMessage signal = QDBusMessage::createSignal(path, player, QStringLiteral("Seeked"));
        signal << player_.Position();
        bus_->send(signal);
    }
}

}  // namespace hollow
