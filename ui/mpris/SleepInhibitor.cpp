#include "SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace hollow {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// The portal's flag for suspending; logout (1), user switching (2) and idle (8: the screen
// saver and the screen's blanking) stay allowed.
constexpr uint kPortalSuspend = 4;
// GNOME's session manager numbers its flags the same way.
constexpr uint kGnomeSuspend = 4;
// Asking may start the portal or the desktop's service first.
constexpr int kAskTimeoutMs = 10'000;

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

}  // namespace

SleepInhibitor::SleepInhibitor(QString appId, QString reason, QObject* parent)
    : QObject(parent), appId_(std::move(appId)), reason_(std::move(reason)) {}

void SleepInhibitor::SetConnection(const QDBusConnection& bus) {
    bus_ = bus;
    const bool wanted = std::exchange(wanted_, false);
    SetWanted(wanted);
}

void SleepInhibitor::SetWanted(bool wanted) {
    // Asked for once each time it becomes wanted: where nobody provides one, the bus hears of
    // it no more until the sound has stopped and started again.
    const bool becameWanted = wanted && !wanted_;
    wanted_ = wanted;
    if (!bus_ || asking_) {
        return;  // an answer still to come is handled when it comes
    }
    if (becameWanted && held_ == Service::None) {
        Ask(Service::Portal);
    } else if (!wanted_ && held_ != Service::None) {
        Release(kAskTimeoutMs);
    }
}

void SleepInhibitor::Ask(Service service) {
    QDBusMessage message;
    switch (service) {
        case Service::Portal:
            if (!registered_) {
                // Portals of 1.19 and later name a program outside a sandbox by what it registers
                // first; older ones know no such call, and its error is of no interest.
                registered_ = true;
                bus_->asyncCall(Call(kPortal, kPortalPath,
                                     QStringLiteral("org.freedesktop.host.portal.Registry"),
                                     QStringLiteral("Register"), {appId_, QVariantMap()}));
            }
            message = Call(kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                           QStringLiteral("Inhibit"),
                           {QString(), kPortalSuspend,
                            QVariantMap{{QStringLiteral("reason"), reason_},
                                        {QStringLiteral("handle_token"),
                                         QStringLiteral("hollowdisk%1").arg(++tokens_)}}});
            break;
        case Service::PowerManagement:
            message = Call(QStringLiteral("org.freedesktop.PowerManagement"),
                           QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                           QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                           QStringLiteral("Inhibit"), {appId_, reason_});
            break;
        case Service::GnomeSession:
            message = Call(QStringLiteral("org.gnome.SessionManager"),
                           QStringLiteral("/org/gnome/SessionManager"),
                           QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"),
                           {appId_, 0u, reason_, kGnomeSuspend});
            break;
        case Service::None:
            return;
    }
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message, kAskTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, service](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                Answered(service, *call);
            });
}

void SleepInhibitor::Answered(Service service, const QDBusPendingCall& call) {
    asking_ = false;
    if (call.isError()) {
        // Nobody there, or it said no: the next in line, until there is none.
        Ask(static_cast<Service>(static_cast<int>(service) + 1));
        return;
    }
    held_ = service;
    if (service == Service::Portal) {
        request_ = QDBusPendingReply<QDBusObjectPath>(call).value();
    } else {
        cookie_ = QDBusPendingReply<uint>(call).value();
    }
    if (!wanted_) {
        Release(kAskTimeoutMs);  // let go of while it was being asked for
    }
}

QDBusPendingCall SleepInhibitor::Release(int timeoutMs) {
    QDBusMessage message;
    switch (held_) {
        case Service::Portal:
            message =
                Call(kPortal, request_.path(), QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Close"), {});
            break;
        case Service::PowerManagement:
            message = Call(QStringLiteral("org.freedesktop.PowerManagement"),
                           QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                           QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                           QStringLiteral("UnInhibit"), {cookie_});
            break;
        case Service::GnomeSession:
            message = Call(QStringLiteral("org.gnome.SessionManager"),
                           QStringLiteral("/org/gnome/SessionManager"),
                           QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"),
                           {cookie_});
            break;
        case Service::None:
            return QDBusPendingCall::fromCompletedCall(QDBusMessage());
    }
    held_ = Service::None;
    return bus_->asyncCall(message, timeoutMs);
}

void SleepInhibitor::ReleaseForEnd(std::chrono::milliseconds limit) {
    wanted_ = false;
    if (bus_ && !asking_ && held_ != Service::None) {
        Release(static_cast<int>(limit.count())).waitForFinished();
    }
}

}  // namespace hollow
