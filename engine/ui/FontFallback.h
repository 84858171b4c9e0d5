#pragma once
// Finding, through fontconfig, an installed font that draws a character the UI's own typeface
// lacks: the one fontconfig ranks best for the UI's family, weight and the user's language among
// those that cover it. Colour fonts are passed over (the glyph atlas holds coverage only).
#include <optional>
#include <string>

namespace engine {

struct FontFile {
    std::string path;
    int index = 0;  // the face within a collection
    bool operator==(const FontFile&) const = default;
};

// A fontconfig query each call: callers keep what it found.
std::optional<FontFile> findFallbackFont(char32_t codepoint, const std::string& family, bool bold);

// The installed file of a family in a weight, when fontconfig knows it under that family name.
std::optional<FontFile> findFontFile(const std::string& family, bool bold);

}  // namespace engine
