#pragma once

#include <QString>

namespace hollow {

// An error's message as the error box shows it: a "." is appended when the message is not
// empty and its last character's code is greater than that of "." (so "!" or ")" get nothing).
QString WithFullStop(const QString& message);

// The text of the box shown when a window cannot even be built and the program has to end:
// "Exception <class> in module <program file> at <address>.\n<message><full stop>".
QString FatalErrorText(const QString& className, const QString& moduleName, const void* address,
                       const QString& message);

}  // namespace hollow
