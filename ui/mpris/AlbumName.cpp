#include "AlbumName.h"

#include <QRegularExpression>

namespace hollow {

QString AlbumNameFromReadme(const QString& readme) {
    static const QRegularExpression titleLine(
        QStringLiteral(R"(^[ \t]*title[ \t]*\.{2,}[ \t]*([^.\s][^\r\n]*?)[ \t]*\r?$)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = titleLine.match(readme);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace hollow
