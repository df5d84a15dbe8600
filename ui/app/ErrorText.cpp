#include "ErrorText.h"

namespace hollow {

QString WithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

QString FatalErrorText(const QString& className, const QString& moduleName, const void* address,
                       const QString& message) {
    // Here the stop is added only when the message does not already end in one.
    const QString stop =
        (!message.isEmpty() && !message.endsWith(u'.')) ? QStringLiteral(".") : QString();
    const QString where = QStringLiteral("%1")
                              .arg(reinterpret_cast<quintptr>(address), 16, 16, QLatin1Char('0'))
                              .toUpper();
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4%5")
        .arg(className, moduleName, where, message, stop);
}

}  // namespace hollow
