#include "ApplicationTitle.h"

namespace hollow {

QString TitleFromProgramPath(const QString& programPath) {
    // Both separators count: a path handed over from elsewhere may use either.
    const qsizetype slash = std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\'));
    QString name = programPath.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

}  // namespace hollow
