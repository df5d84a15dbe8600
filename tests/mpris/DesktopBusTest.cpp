// The parts of the player's bus presence that need no bus: finding the bus's socket, asking
// whether it answers, and pacing what the media controls are told.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <vector>

#include "BusProbe.h"
#include "HollowApplication.h"
#include "MprisPlayer.h"
#include "PlayerSignalPacer.h"

using namespace std::chrono_literals;
using hollow::BusAddress;
using hollow::BusProbe;

namespace {

// A listening socket at `path` that accepts and then either answers every greeting or never
// writes at all.
class FakeBus {
  public:
    FakeBus(const QString& path, bool answers) : answers_(answers) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::copy(name.begin(), name.end(), where.sun_path);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof(where));
        ::listen(fd_, 4);
        server_ = std::async(std::launch::async, [this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            char greeting[64];
            if (client >= 0 && ::recv(client, greeting, sizeof(greeting), 0) > 0 && answers_) {
                static constexpr char kRejected[] = "REJECTED EXTERNAL\r\n";
                (void)!::send(client, kRejected, sizeof(kRejected) - 1, MSG_NOSIGNAL);
            }
            return client;
        });
    }
    ~FakeBus() {
        ::shutdown(fd_, SHUT_RDWR);
        const int client = server_.get();
        if (client >= 0) {
            ::close(client);
        }
        ::close(fd_);
    }

  private:
    bool answers_;
    int fd_ = -1;
    std::future<int> server_;
};

struct Sent {
    qint64 atMs;
    QVariantMap changed;
    bool seeked;
};

}  // namespace

class DesktopBusTest : public QObject {
    Q_OBJECT

  private slots:
    void theBusIsFoundWhereLibdbusLooks() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray dir = runtime.path().toLocal8Bit();
        QCOMPARE(hollow::SessionBusAddressText(nullptr, dir.constData()), "disabled:");
        QFile socketFile(runtime.filePath("bus"));
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        QCOMPARE(hollow::SessionBusAddressText(nullptr, dir.constData()),
                 "unix:path=" + dir.toStdString() + "/bus");
        QCOMPARE(hollow::SessionBusAddressText("", dir.constData()),
                 "unix:path=" + dir.toStdString() + "/bus");
        QCOMPARE(hollow::SessionBusAddressText("unix:abstract=x", dir.constData()),
                 "unix:abstract=x");
        QCOMPARE(hollow::SessionBusAddressText(nullptr, nullptr), "disabled:");

        struct Case {
            const char* address;
            BusAddress::Kind kind;
            const char* socket;
        };
        const Case cases[] = {
            {"unix:path=/run/user/1000/bus", BusAddress::Path, "/run/user/1000/bus"},
            {"unix:path=/tmp/a%20b,guid=0123", BusAddress::Path, "/tmp/a b"},
            {"unix:guid=0123,abstract=/tmp/dbus-XyZ", BusAddress::Abstract, "/tmp/dbus-XyZ"},
            {"unix:path=/first;unix:path=/second", BusAddress::Path, "/first"},
            {"unix:path=/odd%zz", BusAddress::Path, "/odd%zz"},
            {"disabled:", BusAddress::None, ""},
            {"", BusAddress::None, ""},
            {"tcp:host=localhost,port=1", BusAddress::Other, ""},
            {"unix:runtime=yes", BusAddress::Other, ""},
        };
        for (const Case& c : cases) {
            const BusAddress parsed = hollow::ParseBusAddress(c.address);
            QVERIFY2(parsed.kind == c.kind, c.address);
            QCOMPARE(parsed.socket, std::string(c.socket));
        }
    }

    void theProbeTellsABusThatAnswersFromOneThatNeverDoes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bus");
        const BusAddress address{BusAddress::Path, path.toStdString()};
        {
            BusProbe probe;
            QVERIFY(probe.Run(address) == BusProbe::Answer::NoBus);  // nothing listens
        }
        {
            FakeBus bus(path, true);
            BusProbe probe;
            QVERIFY(probe.Run(address) == BusProbe::Answer::Answered);
        }
        QFile::remove(path);
        {
            // A bus that never writes holds the probe until it is stopped, and no longer.
            FakeBus bus(path, false);
            BusProbe probe;
            auto running = std::async(std::launch::async, [&] { return probe.Run(address); });
            QVERIFY(running.wait_for(300ms) == std::future_status::timeout);
            probe.Stop();
            QVERIFY(running.wait_for(10s) == std::future_status::ready);
            QVERIFY(running.get() == BusProbe::Answer::Stopped);
        }
    }

    void changesAreToldAFewTimesASecondAndTheLastAlwaysGetsOut() {
        hollow::MprisPlayer player;
        std::vector<Sent> sent;
        QElapsedTimer clock;
        clock.start();
        constexpr auto kGap = 200ms;
        hollow::PlayerSignalPacer pacer(player, kGap, [&](const QVariantMap& changed, bool seeked) {
            sent.push_back({clock.elapsed(), changed, seeked});
        });

        // The first change after a quiet spell goes out at once.
        emit player.PlayerPropertiesChanged({{"Metadata", 1}, {"PlaybackStatus", "Playing"}});
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent[0].changed.value("Metadata").toInt(), 1);

        // A burst, as when no module loads and every tick tries the next: told once more, with
        // the latest value of each property, when the gap has passed.
        for (int track = 2; track <= 40; ++track) {
            emit player.PlayerPropertiesChanged(
                {{"Metadata", track}, {"PlaybackStatus", track % 2 ? "Playing" : "Stopped"}});
        }
        emit player.PlayerPropertiesChanged({{"CanPlay", true}});
        QCOMPARE(sent.size(), 1u);
        QTRY_COMPARE(sent.size(), 2u);
        QCOMPARE(sent[1].changed,
                 (QVariantMap{{"Metadata", 40}, {"PlaybackStatus", "Stopped"}, {"CanPlay", true}}));
        QVERIFY(!sent[1].seeked);
        QVERIFY(sent[1].atMs - sent[0].atMs >= kGap.count());

        // A song started again within the gap: its Seeked follows the properties, once.
        emit player.PlayerPropertiesChanged({{"Metadata", 41}});
        emit player.Seeked(0);
        emit player.Seeked(0);
        QTRY_COMPARE(sent.size(), 3u);
        QCOMPARE(sent[2].changed, (QVariantMap{{"Metadata", 41}}));
        QVERIFY(sent[2].seeked);
        QVERIFY(sent[2].atMs - sent[1].atMs >= kGap.count());

        // Nothing more to tell: nothing more is sent.
        QTest::qWait(2 * static_cast<int>(kGap.count()));
        QCOMPARE(sent.size(), 3u);
    }
};

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    DesktopBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopBusTest.moc"
