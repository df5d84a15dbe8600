#pragma once

#include <cstdint>

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

namespace hollow {

// Everything the desktop is told about one song.
struct SongDetails {
    unsigned track = 0;  // catalogue row, 1..10
    QString title;       // as the row's title label shows it
    QString composer;
    QString album;                    // empty when unknown
    std::int64_t lengthMicroseconds;  // negative when unknown
    QString artUrl;                   // empty when there is no picture
};

// The stable object path that names a catalogue row to the desktop.
QDBusObjectPath TrackObjectPath(unsigned track);

// The song's metadata map with the types media controls expect: the track id an object path,
// the length a 64-bit integer, the artist a list of names. Unknown details are left out.
QVariantMap SongMetadata(const SongDetails& song);

}  // namespace hollow
