#pragma once

#include <QString>

namespace hollow {

// The album's name as the readme's release notes give it: the text after the dots of its
// "title ....." line. Empty when the readme has no such line.
QString AlbumNameFromReadme(const QString& readme);

}  // namespace hollow
