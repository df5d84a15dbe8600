#pragma once

#include <QString>

namespace hollow {

// The folder under the user's cache folder that holds the player's files.
QString PlayerCacheFolder();

// Copies the picture `source` (a resource or a file) to `folder`/cover.jpg, unless that file
// holds the same bytes already, and answers the copy's file:// URL. Empty when the source cannot
// be read or the copy cannot be written.
QString CachedCoverUrl(const QString& source, const QString& folder);

}  // namespace hollow
