#include "ImageFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace hollow {

QImage ReadImageFile(const QString& file) {
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace hollow
