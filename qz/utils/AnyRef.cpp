/*
 * Turns the compiler's encoded type name into readable C++ through the ABI demangler, keeping the
 * encoded name when that fails.
 */
#include "qz/utils/AnyRef.h"

#include <cxxabi.h>

#include <cstdlib>

namespace QZ::Utils {

std::string AnyRef::readableTypeName(const std::type_info& pType) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(pType.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : pType.name();
    std::free(demangled);
    return name;
}

}  // namespace QZ::Utils
