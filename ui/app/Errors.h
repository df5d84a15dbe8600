#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include <QString>

// Errors raised while a window is being built. Their class names are shown to the user in the
// fatal error box, so they are named the way users of such boxes know them.
class ENotifyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EOutOfResources : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class EInvalidGraphic : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace hollow {

// What an error box says about an exception: its class name (unqualified, readable) and its
// message. Anything that is not a std::exception has no message of its own.
struct ErrorReport {
    QString className;
    QString message;
    const void* address = nullptr;
};

ErrorReport DescribeException(const std::exception_ptr& error);

}  // namespace hollow
