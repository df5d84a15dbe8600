#include "DecodedImage.h"

#include <QList>

namespace hollow {

QImage ToQImage(const DecodedPicture& picture) {
    if (picture.palette.empty()) {
        return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                      QImage::Format_RGB888)
            .copy();
    }
    QImage image(picture.pixels.data(), picture.width, picture.height, picture.width,
                 QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(static_cast<qsizetype>(picture.palette.size()));
    for (const auto& entry : picture.palette) {
        table.push_back(qRgb(entry[0], entry[1], entry[2]));
    }
    image.setColorTable(table);
    return image.copy();
}

}  // namespace hollow
