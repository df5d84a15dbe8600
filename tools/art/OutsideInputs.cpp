/*
 * Builds the report in a fixed order, so that two reports can be compared line by line: library
 * versions first, then one hashed line per font. A font that cannot be opened ends the whole
 * report with an exception.
 */
#include "OutsideInputs.h"

#include <jpeglib.h>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <stdexcept>

#include "TextPath.h"

namespace hollow::art {
namespace {

std::string FontLine(const char* path) {
    QFile font(QString::fromUtf8(path));
    if (!font.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("cannot read font ") + path);
    }
    // Hashing the contents shows up a font replaced under the same file name.
    const QByteArray digest = QCryptographicHash::hash(font.readAll(), QCryptographicHash::Sha256);
    return "font " + QFileInfo(font).fileName().toStdString() +
           " sha256:" + digest.toHex().toStdString() + "\n";
}

}  // namespace

std::string DescribeOutsideInputs() {
    std::string text;
    text += std::string("qt ") + qVersion() + "\n";
    text += std::string("freetype ") + HOLLOW_FREETYPE_VERSION + "\n";
    char jpeg[32];
    std::snprintf(jpeg, sizeof jpeg, "libjpeg-turbo %d\n", LIBJPEG_TURBO_VERSION_NUMBER);
    text += jpeg;
    text += FontLine(kSerifBoldFont);
    text += FontLine(kSerifFont);
    return text;
}

}  // namespace hollow::art
