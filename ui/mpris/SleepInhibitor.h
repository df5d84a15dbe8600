#pragma once

#include <chrono>
#include <optional>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>

namespace hollow {

// Keeps the desktop from suspending the machine while it is wanted, and only that: the screen
// may still blank and lock. Asks the desktop portal where there is one, else the desktop's own
// power management (KDE's freedesktop interface, then GNOME's session manager), else nobody,
// silently. Every call is asynchronous: nothing here waits for the bus, except ReleaseForEnd.
class SleepInhibitor : public QObject {
  public:
    // `appId` names the program to the portal; `reason` is what the desktop shows a person.
    SleepInhibitor(QString appId, QString reason, QObject* parent = nullptr);

    // The bus to speak on, once there is one; until then nothing is asked.
    void SetConnection(const QDBusConnection& bus);
    // Takes the inhibitor while `wanted`, lets it go when not.
    void SetWanted(bool wanted);
    // At the program's end, when nothing shows any more: lets go of a held inhibitor and waits
    // for the bus to take that in, at most `limit`. One still being asked for goes with the
    // program's connection, which the desktop drops as it ends.
    void ReleaseForEnd(std::chrono::milliseconds limit);

  private:
    enum class Service { Portal, PowerManagement, GnomeSession, None };

    void Ask(Service service);
    void Answered(Service service, const QDBusPendingCall& call);
    QDBusPendingCall Release(int timeoutMs);

    QString appId_;
    QString reason_;
    std::optional<QDBusConnection> bus_;
    bool wanted_ = false;
    bool asking_ = false;
    bool registered_ = false;  // the program has told the portal its app id
    Service held_ = Service::None;
    QDBusObjectPath request_;  // the portal's handle of a held inhibitor
    uint cookie_ = 0;          // the desktop's handle of a held inhibitor
    int tokens_ = 0;
};

}  // namespace hollow
