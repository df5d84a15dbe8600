#include "HandlerGuard.h"

#include "HollowApplication.h"

namespace hollow {

void ReportHandlerError(const std::exception_ptr& error) {
    HollowApplication* app = HollowApplication::Instance();
    if (app == nullptr) {
        std::rethrow_exception(error);
    }
    app->ShowException(error);
}

}  // namespace hollow
