#pragma once
// How a record type appears in XML: its element name and its fields, in the order they are
// written. A type opts in with a specialisation:
//   template <> struct photos::XmlShape<SerializableVector3> {
//       static constexpr std::string_view name = "SerializableVector3";
//       static constexpr auto fields = std::make_tuple(photos::xmlField("x", &SerializableVector3::x), ...);
//   };
// Field types: float, int32_t, bool, NullableString, another described type (written as a nested
// element) or a std::shared_ptr to one (left out when null).
#include <string_view>
#include <tuple>

namespace photos {

template <class T> struct XmlShape;

template <class T, class M> struct XmlField {
    std::string_view name;
    M T::*member;
};

template <class T, class M> constexpr XmlField<T, M> xmlField(std::string_view name, M T::*member) {
    return {name, member};
}

template <class T>
concept XmlDescribed = requires {
    { XmlShape<T>::name } -> std::convertible_to<std::string_view>;
    XmlShape<T>::fields;
};

}  // namespace photos
