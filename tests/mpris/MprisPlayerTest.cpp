// What desktop media controls read from and do through the player object, over the real main
// window and the fake sound library; the bus itself is left to the end-to-end tests.
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <map>
#include <memory>

#include "AlbumName.h"
#include "CoverCache.h"
#include "DesktopPresence.h"
#include "HollowApplication.h"
#include "MprisPlayer.h"
#include "MprisWindowFactory.h"
#include "RecordingSoundLibrary.h"
#include "SkinLabel.h"
#include "TrackCatalogue.h"
#include "Unit1.h"
#include "Unit3.h"
#include "WindowTimer.h"

using hollow::testing::RecordingSoundLibrary;

namespace {

// Lengths by module file; the heard time is whatever the test sets.
class FakeSongTimes : public hollow::SongTimes {
  public:
    explicit FakeSongTimes(const RecordingSoundLibrary& sound) : sound_(sound) {}
    std::map<std::string, std::int64_t> lengths{{"orv-1.xm", 392'787'125}, {"orv-2.it", 5'000}};
    std::int64_t heard = 0;

    std::int64_t MusicDurationMicroseconds(hollow::MusicHandle handle) override {
        const auto found = lengths.find(sound_.FileOf(handle));
        return found == lengths.end() ? kUnknown : found->second;
    }
    std::int64_t MusicHeardMicroseconds(hollow::MusicHandle handle) override {
        return sound_.FileOf(handle).empty() ? 0 : heard;
    }

  private:
    const RecordingSoundLibrary& sound_;
};

QString SourceFile(const QString& relative) {
    return QStringLiteral(HOLLOW_SOURCE_DIR "/") + relative;
}

}  // namespace

class MprisPlayerTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        sound_ = std::make_unique<RecordingSoundLibrary>();
        times_ = std::make_unique<FakeSongTimes>(*sound_);
        form_ = std::make_unique<TForm1>(*sound_);
        form_->Timer1()->setEnabled(false);  // ticks are run by hand
        QVERIFY(form_->FormCreate());
        player_ = std::make_unique<hollow::MprisPlayer>();
    }
    void cleanup() {
        player_.reset();
        form_.reset();
        times_.reset();
        sound_.reset();
    }

    void beforeTheWindowIsAttachedNothingPlaysAndControlsDoNothing() {
        QCOMPARE(player_->property("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QVERIFY(player_->property("Metadata").toMap().isEmpty());
        QCOMPARE(player_->property("Position").toLongLong(), 0);
        QCOMPARE(player_->property("CanPlay").toBool(), false);
        QCOMPARE(player_->property("Identity").toString(), QStringLiteral("Hollowdisk"));
        QCOMPARE(player_->property("DesktopEntry").toString(), QStringLiteral(HOLLOW_APP_ID));
        player_->Next();
        player_->Previous();
        player_->Quit();
        player_->Raise();
        QCOMPARE(form_->Controller().CurrentTrack(), 0);
        QCOMPARE(form_->lbl_song()->text(), QStringLiteral("song"));
    }

    void eachSongIsToldWithTheTypesMediaControlsExpect() {
        Attach();
        QSignalSpy changed(player_.get(), &hollow::MprisPlayer::PlayerPropertiesChanged);
        form_->Timer1Timer();  // the album starts

        QCOMPARE(changed.count(), 1);
        const QVariantMap told = changed.at(0).at(0).toMap();
        QCOMPARE(told.value("PlaybackStatus").toString(), QStringLiteral("Playing"));
        QCOMPARE(told.value("CanPlay").toBool(), true);
        const QVariantMap meta = told.value("Metadata").toMap();
        QCOMPARE(meta, player_->property("Metadata").toMap());
        QCOMPARE(meta.value("mpris:trackid").metaType(), QMetaType::fromType<QDBusObjectPath>());
        QCOMPARE(meta.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/hollowdisk/track/1"));
        QCOMPARE(meta.value("mpris:length").metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(meta.value("mpris:length").toLongLong(), 392'787'125);
        // The catalogue's title, which is what the window shows.
        QCOMPARE(meta.value("xesam:title").toString(), QStringLiteral("The Silent Vessel"));
        QCOMPARE(meta.value("xesam:title").toString(), form_->lbl_song()->text());
        QCOMPARE(meta.value("xesam:artist").metaType(), QMetaType::fromType<QStringList>());
        QCOMPARE(meta.value("xesam:artist").toStringList(), QStringList{"The Quietude"});
        QCOMPARE(meta.value("xesam:album").toString(), QStringLiteral("Orv"));
        QCOMPARE(meta.value("xesam:trackNumber").metaType(), QMetaType::fromType<int>());
        QCOMPARE(meta.value("xesam:trackNumber").toInt(), 1);
        QCOMPARE(meta.value("mpris:artUrl").toString(), QStringLiteral("file:///cache/cover.jpg"));

        times_->heard = 1'234'567;
        QCOMPARE(player_->property("Position").toLongLong(), 1'234'567);

        // The same title again restarts its song: the time goes back to 0 under the same id.
        QSignalSpy seeked(player_.get(), &hollow::MprisPlayer::Seeked);
        form_->Label1Click();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(seeked.count(), 1);
        QCOMPARE(seeked.at(0).at(0).toLongLong(), 0);

        // A song with another length, and one whose module does not load: no length is made up,
        // and nothing sounds.
        form_->Label2Click();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(seeked.count(), 1);
        QCOMPARE(player_->property("Metadata").toMap().value("mpris:length").toLongLong(), 5'000);
        sound_->missingFiles = {"orv-3.xm"};
        form_->Label3Click();
        const QVariantMap failed = changed.at(3).at(0).toMap();
        QVERIFY(!failed.value("Metadata").toMap().contains("mpris:length"));
        QCOMPARE(failed.value("Metadata").toMap().value("xesam:title").toString(),
                 QStringLiteral("Night Crawl"));
        QCOMPARE(failed.value("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QCOMPARE(player_->property("Position").toLongLong(), 0);
    }

    void attachedAfterTheAlbumStartedItTellsTheSongOnNow() {
        // The bus may answer after the first song has started.
        form_->Timer1Timer();
        form_->Label4Click();
        QSignalSpy changed(player_.get(), &hollow::MprisPlayer::PlayerPropertiesChanged);
        QSignalSpy seeked(player_.get(), &hollow::MprisPlayer::Seeked);
        Attach();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(seeked.count(), 0);
        QCOMPARE(player_->property("Metadata").toMap().value("xesam:trackNumber").toInt(), 4);
        QCOMPARE(player_->property("PlaybackStatus").toString(), QStringLiteral("Playing"));
    }

    void nextAndPreviousWrapAroundTheAlbumAsTheWindowShows() {
        Attach();
        struct Step {
            int from;
            bool next;
            int to;
            const char* shown;
        };
        const Step steps[] = {{1, true, 2, "Embers, Steel and Thorns"},
                              {10, true, 1, "The Silent Vessel"},
                              {1, false, 10, "Forsaken By The Dawn"},
                              {5, false, 4, "Burning (Hollow) Chamber"}};
        for (const Step& step : steps) {
            form_->Controller().SelectTrack(static_cast<unsigned>(step.from));
            QSignalSpy changed(player_.get(), &hollow::MprisPlayer::PlayerPropertiesChanged);
            step.next ? player_->Next() : player_->Previous();
            QCOMPARE(form_->Controller().CurrentTrack(), step.to);
            QCOMPARE(form_->lbl_song()->text(), QString::fromUtf8(step.shown));
            QCOMPARE(sound_->FileOf(form_->Controller().CurrentMusic()),
                     std::string(hollow::FindTrack(static_cast<unsigned>(step.to))->fileName));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(player_->Metadata().value("xesam:title").toString(),
                     form_->lbl_song()->text());
        }
        // Nothing chosen yet: Next starts the album as the first tick would.
        TForm1 fresh(*sound_);
        fresh.Timer1()->setEnabled(false);
        hollow::MprisPlayer other;
        other.Attach(fresh.Controller(), fresh, *sound_, *times_, {});
        other.Next();
        QCOMPARE(fresh.Controller().CurrentTrack(), 1);
    }

    void raiseLeavesAWindowThatStartUpHasNotShownYet() {
        Attach();
        player_->Raise();
        QVERIFY(!form_->isVisible());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->showMinimized();
        player_->Raise();
        QTRY_VERIFY(!form_->isMinimized());
        QVERIFY(form_->isVisible());
    }

    void quitEndsTheLoopLikeExitWithTheTicksStopped() {
        Attach();
        form_->Timer1()->setEnabled(true);
        QMetaObject::invokeMethod(player_.get(), "Quit", Qt::QueuedConnection);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!form_->Timer1()->isEnabled());
    }

    // The program's own glue: the album's name is taken from the readme as the Info window read
    // it, and the window's text box, kept until the window is opened, is not built for it.
    void theAlbumNameComesFromTheReadmeAsReadWithoutBuildingTheInfoBox() {
        QTemporaryDir folder;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        WriteAll(QStringLiteral("readme.nfo"), "  group ..... Varnok\r\n  title ..... Orv\r\n");
        hollow::DesktopPresence desktop(*times_);
        hollow::MprisWindowFactory factory(desktop);
        const std::unique_ptr<TForm3> info(factory.CreateForm3());
        info->FormCreate();
        QVERIFY(QDir::setCurrent(before));
        desktop.Player().Attach(form_->Controller(), *form_, *sound_, *times_, {});
        form_->Timer1Timer();  // the album starts
        QCOMPARE(desktop.Player().Metadata().value("xesam:album").toString(),
                 QStringLiteral("Orv"));
        QVERIFY(info->findChild<QPlainTextEdit*>() == nullptr);
        // Opening the window builds it.
        QVERIFY(info->Memo1() != nullptr);
        QVERIFY(info->findChild<QPlainTextEdit*>() != nullptr);
    }

    void albumNameIsTheReadmesTitleLine_data() {
        QTest::addColumn<QString>("readme");
        QTest::addColumn<QString>("album");
        QTest::newRow("padded, CR LF") << "group ..... Varnok\r\n     title ........ Orv  \r\n"
                                       << "Orv";
        QTest::newRow("words") << "Title ... The Long Name\n"
                               << "The Long Name";
        QTest::newRow("other lines only") << "subtitle ..... No\nthe title is Orv\n"
                                          << "";
        QTest::newRow("no value") << "title ......\nnext ... x\n"
                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("dots then a dot") << "title .. . Orv\n"
                                         << "";
        QTest::newRow("one dot") << "title . Orv\n"
                                 << "";
        QTest::newRow("a later line") << "titles ... no\r\nTITLE...Orv\t\r\n"
                                      << "Orv";
        QTest::newRow("carriage return inside") << "title ... Or\rv\ntitle ... Orv\n"
                                                << "Orv";
    }
    void albumNameIsTheReadmesTitleLine() {
        QFETCH(QString, readme);
        QFETCH(QString, album);
        QCOMPARE(hollow::AlbumNameFromReadme(readme), album);
    }

    void theShippedReadmeNamesTheAlbum() {
        QFile readme(SourceFile("album/readme.nfo"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QCOMPARE(hollow::AlbumNameFromReadme(QString::fromLatin1(readme.readAll())),
                 QStringLiteral("Orv"));
    }

    void coverIsCopiedOnceAndKeptWhileItIsTheSame() {
        QTemporaryDir scratch;
        const QString source = SourceFile("resources/cover.jpg");
        const QString folder = scratch.filePath("cache/hollowdisk");
        const QString copy = folder + "/cover.jpg";

        const QString url = hollow::CachedCoverUrl(source, folder);
        QCOMPARE(url, QUrl::fromLocalFile(copy).toString());
        QVERIFY(url.startsWith("file:///"));
        QCOMPARE(ReadAll(copy), ReadAll(source));

        // An identical copy is left alone; a different one is replaced.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        SetModified(copy, old);
        QCOMPARE(hollow::CachedCoverUrl(source, folder), url);
        QCOMPARE(QFileInfo(copy).lastModified(), old);
        WriteAll(copy, "stale");
        QCOMPARE(hollow::CachedCoverUrl(source, folder), url);
        QCOMPARE(ReadAll(copy), ReadAll(source));

        QCOMPARE(hollow::CachedCoverUrl(scratch.filePath("missing.jpg"), folder), QString());
        WriteAll(scratch.filePath("blocked"), "a file where the folder would go");
        QCOMPARE(hollow::CachedCoverUrl(source, scratch.filePath("blocked/hollowdisk")), QString());
    }

  private:
    void Attach() {
        player_->SetAlbumName(QStringLiteral("Orv"));
        player_->Attach(form_->Controller(), *form_, *sound_, *times_,
                        {[] { return QStringLiteral("file:///cache/cover.jpg"); }});
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteAll(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static void SetModified(const QString& path, const QDateTime& when) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    std::unique_ptr<RecordingSoundLibrary> sound_;
    std::unique_ptr<FakeSongTimes> times_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<hollow::MprisPlayer> player_;
};

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    MprisPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MprisPlayerTest.moc"
