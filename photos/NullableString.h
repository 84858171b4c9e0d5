#pragma once
// Text that can also be absent, as the text fields of a saved photo record can: an absent field
// is left out of the saved list, while an empty one is kept as an empty element, and reading the
// list back must tell the two apart. It is a std::string in every other respect; an absent value
// reads as the empty string.
#include <string>
#include <string_view>
#include <utility>

namespace photos {

class NullableString : public std::string {
public:
    // Absent.
    NullableString() = default;
    NullableString(std::string text) : std::string(std::move(text)), _absent(false) {}
    NullableString(const char* text) : std::string(text), _absent(false) {}

    static NullableString null() { return NullableString(); }

    // Holds text from now on (not absent, even when empty).
    void setText(std::string_view text) {
        std::string::assign(text.data(), text.size());
        _absent = false;
    }

    // Only absent while nothing has been put in it.
    bool isNull() const { return _absent && empty(); }
    const std::string& str() const { return *this; }

private:
    bool _absent = true;
};

}  // namespace photos
