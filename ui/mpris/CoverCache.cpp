#include "CoverCache.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace hollow {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString PlayerCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/hollowdisk");
}

QString CachedCoverUrl(const QString& source, const QString& folder) {
    const QByteArray picture = ReadAll(source);
    if (picture.isEmpty()) {
        return {};
    }
    const QString target = folder + QStringLiteral("/cover.jpg");
    if (ReadAll(target) != picture) {
        // Written whole or not at all: a media panel may read the file at any moment.
        QSaveFile file(target);
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
            file.write(picture) != picture.size() || !file.commit()) {
            return {};
        }
    }
    return QUrl::fromLocalFile(target).toString();
}

}  // namespace hollow
