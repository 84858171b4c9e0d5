#pragma once
// Text on a UI rectangle, drawn with DejaVu Sans and, for what it lacks, the installed fonts that
// have it; shaped, and right-to-left text read right to left (see Font). UTF-8; '\n' breaks
// lines; long lines wrap where a line may break when wrap is on. Sizes are canvas units; glyphs are
// rasterised at the canvas's pixel scale so they stay sharp.
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

struct TextLayout;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// "UpperLeft" ... "LowerRight"; anything else gives fallback.
TextAnchor textAnchorFromName(const std::string& name, TextAnchor fallback);

enum class FontStyle { Normal, Bold };

class TextLabel : public Graphic {
public:
    TextLabel();

    const std::string& text() const { return _text; }
    void text(std::string t);
    int fontSize() const { return _fontSize; }
    void fontSize(int size);  // at least 1
    TextAnchor alignment() const { return _alignment; }
    void alignment(TextAnchor a) { _alignment = a; }
    FontStyle fontStyle() const { return _fontStyle; }
    void fontStyle(FontStyle s);
    bool wrap() const { return _wrap; }
    void wrap(bool on) { _wrap = on; }
    float lineSpacing() const { return _lineSpacing; }
    void lineSpacing(float factor);

    // Width of the longest line, unwrapped, in canvas units.
    float preferredWidth() const;
    // Height of all lines as laid out at the rectangle's current width.
    float preferredHeight() const;
    // Characters of the text that no installed font draws: each shows as the missing glyph.
    int missingGlyphs() const;

    void buildMesh(UiMesh& out) const override;
    void readFields(const nlohmann::json& fields) override;

private:
    // Laid out again only when the text, its settings or the wrapping width change.
    const TextLayout* layout(bool wrapped) const;
    void invalidate() { _wrapped.reset(), _unwrapped.reset(); }

    std::string _text;
    int _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    FontStyle _fontStyle = FontStyle::Normal;
    bool _wrap = true;
    float _lineSpacing = 1;
    mutable std::shared_ptr<const TextLayout> _wrapped, _unwrapped;
    mutable float _wrappedWidth = 0;
};

}  // namespace engine
