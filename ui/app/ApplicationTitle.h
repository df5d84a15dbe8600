#pragma once

#include <QString>

namespace hollow {

// The program's title as the task bar and the error box show it: the program file's name
// without its folder, cut at its first ".", every character after the first in lower case.
QString TitleFromProgramPath(const QString& programPath);

}  // namespace hollow
