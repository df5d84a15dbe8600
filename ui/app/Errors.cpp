#include "Errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace hollow {

namespace {

QString ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // The box shows the bare class name, as users know it, not its namespace path.
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

}  // namespace

ErrorReport DescribeException(const std::exception_ptr& error) {
    ErrorReport report;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        report.className = ReadableTypeName(typeid(e));
        report.message = QString::fromLocal8Bit(e.what());
        report.address = &e;
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        report.className = type != nullptr ? ReadableTypeName(*type) : QStringLiteral("Exception");
    }
    return report;
}

}  // namespace hollow
