#include "AlbumName.h"

#include <QList>
#include <QStringView>

namespace hollow {
namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// ASCII white space, as release notes use it.
bool IsSpace(QChar c) {
    return IsBlank(c) || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

qsizetype SkipBlanks(QStringView line, qsizetype at) {
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    return at;
}

// The value of a "title ..... value" line; empty when the line is not one.
QString TitleValue(QStringView line) {
    qsizetype at = SkipBlanks(line, 0);
    const QStringView title = u"title";
    if (line.size() - at < title.size() ||
        line.sliced(at, title.size()).compare(title, Qt::CaseInsensitive) != 0) {
        return {};
    }
    at = SkipBlanks(line, at + title.size());
    const qsizetype dots = at;
    while (at < line.size() && line[at] == u'.') {
        ++at;
    }
    if (at - dots < 2) {
        return {};
    }
    at = SkipBlanks(line, at);
    if (at == line.size() || line[at] == u'.' || IsSpace(line[at])) {
        return {};
    }
    QStringView value = line.sliced(at);
    if (value.contains(u'\r')) {
        return {};  // a carriage return only ends a line
    }
    while (IsBlank(value.back())) {
        value.chop(1);
    }
    return value.toString();
}

}  // namespace

QString AlbumNameFromReadme(const QString& readme) {
    // Line by line rather than with a regular expression: the name is taken at every start, and
    // the expression engine would cost the program a library and its memory for this one line.
    for (QStringView line : QStringView(readme).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (QString value = TitleValue(line); !value.isEmpty()) {
            return value;
        }
    }
    return {};
}

}  // namespace hollow
