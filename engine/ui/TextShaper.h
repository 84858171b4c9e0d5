#pragma once
// Shaping one paragraph: each character given the face that draws it (marks and joiners stay
// with the face of the character they attach to), the text cut into runs of one face, script
// and bidi level, and each run shaped with HarfBuzz (ligatures, joined Arabic, Indic and Thai
// marks placed, kerning).
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ui/ShapedText.h"

namespace engine {

class Font;

// paragraph: UTF-8 without '\n'; control characters are left out, a tab is four spaces wide.
std::unique_ptr<ShapedParagraph> shapeParagraph(Font& font, std::string_view paragraph);

// Fills in the paragraph's line break opportunities (kBreakBefore) the first time it wraps.
void findLineBreaks(ShapedParagraph& paragraph);

}  // namespace engine
