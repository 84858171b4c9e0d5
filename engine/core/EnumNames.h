#pragma once
// Names for enumerations, which C++ cannot list by itself. An enumeration becomes known to the
// helpers here (and to the template-field reader json_fields::named) by one line after its
// declaration, at global scope, listing its members in declaration order:
//
//   ENGINE_ENUM_NAMES(SWIPE, UP, DOWN, LEFT, RIGHT);
//
// which spells out to a specialisation that may also be written by hand:
//
//   template <> struct engine::EnumNames<SWIPE> {
//       static constexpr std::string_view typeName = "SWIPE";
//       static constexpr std::array members{std::pair{SWIPE::UP, std::string_view("UP")}, ...};
//   };
//
// Every name ends in a NUL (string literals do, and so does the macro's table), so a name can be
// handed on as a C string that lives as long as the program.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

template <class E> struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::typeName } -> std::convertible_to<std::string_view>;
    EnumNames<E>::members.size();
};

// The member's name, or none for a value that has no name.
template <NamedEnum E> constexpr std::optional<std::string_view> findEnumName(E pValue) {
    for (const auto& [value, name] : EnumNames<E>::members)
        if (value == pValue) return name;
    return std::nullopt;
}

// The member name, or the number for a value that has no name.
template <NamedEnum E> std::string enumName(E pValue) {
    if (auto name = findEnumName(pValue)) return std::string(*name);
    return std::to_string(static_cast<std::underlying_type_t<E>>(pValue));
}

// The member name as a C string, or pFallback for a value that has no name.
template <NamedEnum E> constexpr const char* enumNameOr(E pValue, const char* pFallback) {
    if (auto name = findEnumName(pValue)) return name->data();
    return pFallback;
}

// The member with exactly this (case-sensitive) name, or none.
template <NamedEnum E> constexpr std::optional<E> findEnumByName(std::string_view pName) {
    for (const auto& [value, name] : EnumNames<E>::members)
        if (name == pName) return value;
    return std::nullopt;
}

namespace enum_names {

// "UP, DOWN" as "UP\0\0DOWN\0": the macro's member list cut into NUL-ended names in place.
template <std::size_t L> constexpr std::array<char, L> separate(const char (&pList)[L]) {
    std::array<char, L> out{};
    for (std::size_t i = 0; i < L; ++i) out[i] = pList[i] == ',' || pList[i] == ' ' ? '\0' : pList[i];
    return out;
}

// The members paired with their names, the i-th name of the separated list for the i-th value.
template <class E, std::size_t N, std::size_t L>
constexpr std::array<std::pair<E, std::string_view>, N> pair(const std::array<E, N>& pValues,
                                                             const std::array<char, L>& pNames) {
    std::array<std::pair<E, std::string_view>, N> out{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        while (at < L && pNames[at] == '\0') ++at;
        std::size_t end = at;
        while (end < L && pNames[end] != '\0') ++end;
        out[i] = {pValues[i], std::string_view(pNames.data() + at, end - at)};
        at = end;
    }
    return out;
}

}  // namespace enum_names
}  // namespace engine

// The names of enumeration E's members, listed in declaration order. Used at global scope.
#define ENGINE_ENUM_NAMES(E, ...)                                                                   \
    template <> struct engine::EnumNames<E> {                                                       \
        using enum E;                                                                               \
        static constexpr std::string_view typeName = #E;                                            \
        static constexpr auto names = ::engine::enum_names::separate(#__VA_ARGS__);                 \
        static constexpr auto members = ::engine::enum_names::pair(std::array{__VA_ARGS__}, names); \
    }
