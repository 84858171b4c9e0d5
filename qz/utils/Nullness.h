#pragma once
// Whether a stored element counts as "nothing": a null pointer, an empty smart pointer or an
// empty optional. Other values are never null.
#include <memory>
#include <optional>
#include <type_traits>

namespace QZ::Utils {

template <class T> bool isNullElement(const T& pValue) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T> || requires { pValue == nullptr; }) {
        return pValue == nullptr;
    } else if constexpr (requires { pValue.has_value(); }) {
        return !pValue.has_value();
    } else {
        return false;
    }
}

}  // namespace QZ::Utils
