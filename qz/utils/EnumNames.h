#pragma once
// Names for enumerations, which C++ cannot list by itself. An enumeration becomes known to the
// helpers (getEnumList, getEnumNames, stringToEnum, enumName) by a specialisation next to it:
//
//   template <> struct QZ::EnumNames<SWIPE> {
//       static constexpr std::string_view typeName = "SWIPE";
//       static constexpr std::array members{std::pair{SWIPE::UP, std::string_view("UP")}, ...};
//   };
//
// Members are listed in declaration order.
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace QZ {

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::typeName } -> std::convertible_to<std::string_view>;
    EnumNames<E>::members.size();
};

// The member name, or the number for a value that has no name.
template <NamedEnum E>
std::string enumName(E pValue) {
    for (const auto& [value, name] : EnumNames<E>::members)
        if (value == pValue) return std::string(name);
    return std::to_string(static_cast<std::underlying_type_t<E>>(pValue));
}

}  // namespace QZ
