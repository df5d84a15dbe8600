#include "MprisMetadata.h"

#include <QStringList>

namespace hollow {

QDBusObjectPath TrackObjectPath(unsigned track) {
    // Paths under /org/mpris are reserved for the interface's own use.
    return QDBusObjectPath(QStringLiteral("/org/hollowdisk/track/%1").arg(track));
}

QVariantMap SongMetadata(const SongDetails& song) {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackObjectPath(song.track)));
    map.insert(QStringLiteral("xesam:title"), song.title);
    map.insert(QStringLiteral("xesam:artist"), QStringList{song.composer});
    map.insert(QStringLiteral("xesam:trackNumber"), static_cast<int>(song.track));
    if (!song.album.isEmpty()) {
        map.insert(QStringLiteral("xesam:album"), song.album);
    }
    if (song.lengthMicroseconds >= 0) {
        map.insert(QStringLiteral("mpris:length"),
                   QVariant::fromValue(static_cast<qlonglong>(song.lengthMicroseconds)));
    }
    if (!song.artUrl.isEmpty()) {
        map.insert(QStringLiteral("mpris:artUrl"), song.artUrl);
    }
    return map;
}

}  // namespace hollow
