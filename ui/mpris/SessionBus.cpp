#include "SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

#include "MediaPlayer2Adaptor.h"
#include "MprisPlayer.h"
#include "PlayerAdaptor.h"

namespace hollow {
namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.hollowdisk");
// A running player answers at once; a hung one must not hold up this start for long.
constexpr int kRaiseTimeoutMs = 500;

// Without an address the bus library would try to launch a bus of its own for the display.
// "disabled:" is the common way to say that there is no session bus on purpose.
bool SessionBusNamed() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        return !address.startsWith("disabled:");
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void SendPropertiesChanged(const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(MprisPlayer::kObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(MprisPlayer::kPlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void RaiseRunningPlayer(QDBusConnection& bus) {
    const QDBusMessage raise = QDBusMessage::createMethodCall(
        kServiceName, QString::fromLatin1(MprisPlayer::kObjectPath),
        QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
    bus.call(raise, QDBus::Block, kRaiseTimeoutMs);
}

}  // namespace

BusStart PublishOnSessionBus(MprisPlayer& player) {
    if (!SessionBusNamed()) {
        return BusStart::NoSessionBus;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return BusStart::NoSessionBus;
    }
    // The objects come first, so the name never appears on the bus without them.
    new MediaPlayer2Adaptor(&player);
    new PlayerAdaptor(&player);
    const QString path = QString::fromLatin1(MprisPlayer::kObjectPath);
    if (!bus.registerObject(path, &player, QDBusConnection::ExportAdaptors)) {
        return BusStart::NoSessionBus;
    }
    QObject::connect(&player, &MprisPlayer::PlayerPropertiesChanged, &player,
                     &SendPropertiesChanged);
    if (bus.registerService(kServiceName)) {
        return BusStart::Published;
    }
    if (bus.interface()->isServiceRegistered(kServiceName)) {
        RaiseRunningPlayer(bus);
        return BusStart::AnotherPlayerRaised;
    }
    // The bus refused the name for some other reason: play on, unseen.
    bus.unregisterObject(path);
    return BusStart::NoSessionBus;
}

}  // namespace hollow
