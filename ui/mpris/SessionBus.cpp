#include "SessionBus.h"

#include <cstdlib>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaObject>

#include "MediaPlayer2Adaptor.h"
#include "MprisPlayer.h"
#include "PlayerAdaptor.h"

namespace hollow {
namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.hollowdisk");
// A running player answers at once; a hung one must not keep this start from ending for long.
constexpr int kRaiseTimeoutMs = 500;
// The toolkit's connection to the session bus, opened on this program's bus thread.
const QString kConnectionName = QStringLiteral("hollowdisk-session");

void RaiseRunningPlayer(QDBusConnection& bus) {
    const QDBusMessage raise = QDBusMessage::createMethodCall(
        kServiceName, QString::fromLatin1(MprisPlayer::kObjectPath),
        QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    bus.call(raise, QDBus::Block, kRaiseTimeoutMs);
}

}  // namespace

SessionBus::SessionBus()
    : address_(SessionBusAddressText(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                     std::getenv("XDG_RUNTIME_DIR"))),
      thread_([this] { Run(); }) {
    // Named, so that it can be changed in place later, while other threads may read the
    // environment (adding a variable then could move the whole environment under them).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() {
    Close();
}

void SessionBus::Close() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    probe_.Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SessionBus::Publish(MprisPlayer& player, Connected connected) {
    // The adaptors belong to the player's thread; the bus thread only registers them. Seeked is
    // sent by whoever paces the player's signals, not relayed the moment it is emitted.
    new MediaPlayer2Adaptor(&player);
    QObject::disconnect(&player, nullptr, new PlayerAdaptor(&player), nullptr);
    {
        const std::lock_guard lock(mutex_);
        player_ = &player;
        connected_ = std::move(connected);
    }
    changed_.notify_all();
}

BusStart SessionBus::Outcome(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (answered_) {
        changed_.wait_for(lock, limit, [this] { return outcome_ != BusStart::Pending; });
    } else if (outcome_ == BusStart::Pending) {
        // Not even the greeting came back while the application started: the toolkit's own use
        // of the bus (its accessibility bridge, as the first window shows) would wait for it on
        // this thread, up to libdbus's 25 s, so the toolkit is told there is none. This player
        // still appears in the media controls if the bus answers later.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    decided_ = true;
    return outcome_;
}

void SessionBus::Run() {
    const BusProbe::Answer answer = probe_.Run(ParseBusAddress(address_));
    std::unique_lock lock(mutex_);
    if (answer != BusProbe::Answer::Answered) {
        outcome_ = BusStart::NoSessionBus;
        changed_.notify_all();
        return;
    }
    answered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return closing_ || player_ != nullptr; });
    if (closing_) {
        return;
    }
    lock.unlock();

    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(address_), kConnectionName);
    const NameOutcome name = PublishOn(bus);

    lock.lock();
    if (name == NameOutcome::HeldByAnother && !decided_) {
        outcome_ = BusStart::AnotherPlayerRaised;
        changed_.notify_all();
        lock.unlock();
        RaiseRunningPlayer(bus);
        return;
    }
    // A player found too late to step aside for it: this one plays on, unseen by the media
    // controls, as it would with no bus.
    outcome_ = name == NameOutcome::Ours ? BusStart::Published : BusStart::NoSessionBus;
    changed_.notify_all();
    if (name != NameOutcome::Refused) {
        QMetaObject::invokeMethod(
            player_,
            [connected = connected_, bus, ours = name == NameOutcome::Ours] {
                connected(bus, ours);
            },
            Qt::QueuedConnection);
    }
}

SessionBus::NameOutcome SessionBus::PublishOn(QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return NameOutcome::Refused;
    }
    // The objects come first, so the name never appears on the bus without them.
    const QString path = QString::fromLatin1(MprisPlayer::kObjectPath);
    if (!bus.registerObject(path, player_, QDBusConnection::ExportAdaptors)) {
        return NameOutcome::Refused;
    }
    if (bus.registerService(kServiceName)) {
        return NameOutcome::Ours;
    }
    bus.unregisterObject(path);
    // The bus may refuse the name for some other reason: then play on, unseen.
    return bus.interface()->isServiceRegistered(kServiceName) ? NameOutcome::HeldByAnother
                                                              : NameOutcome::Refused;
}

}  // namespace hollow
