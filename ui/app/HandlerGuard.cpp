#include "HandlerGuard.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "HollowApplication.h"

namespace hollow {

void ReportHandlerError(const std::exception_ptr& error) {
    HollowApplication* app = HollowApplication::Instance();
    if (app == nullptr) {
        std::rethrow_exception(error);
    }
    app->ShowException(error);
}

void ReportHandlerErrorLater(const std::exception_ptr& error) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        std::rethrow_exception(error);
    }
    QMetaObject::invokeMethod(
        app, [error] { ReportHandlerError(error); }, Qt::QueuedConnection);
}

}  // namespace hollow
