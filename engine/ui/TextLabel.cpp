/*
 * Lays out a label's text and turns it into one quad per visible glyph. layout() keeps two
 * results, one on a single line for the preferred width and one wrapped to the rectangle, and
 * makes each when first asked for. buildMesh takes the fitting one, rasterises its glyphs at the
 * canvas's pixel scale, aligns the block in the rectangle and places each glyph in screen space.
 * Layouts are in font units, so a new canvas scale changes only the raster size.
 */
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

// Must stay in the order of TextAnchor, whose values are the indices here; buildMesh also relies
// on rows of three, left to right and top to bottom.
constexpr const char* kAnchorNames[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr int kMaxPixelSize = 512;

bool near(float a, float b) { return std::abs(a - b) < 1e-3f; }

}  // namespace

TextAnchor textAnchorFromName(const std::string& name, TextAnchor fallback) {
    for (int i = 0; i < 9; ++i)
        if (name == kAnchorNames[i]) return static_cast<TextAnchor>(i);
    return fallback;
}

ENGINE_COMPONENT(TextLabel);

TextLabel::TextLabel() { color({0.2f, 0.2f, 0.2f, 1}); }

void TextLabel::text(std::string t) {
    // Setting the same text again keeps the finished layouts.
    if (t == _text) return;
    _text = std::move(t);
    invalidate();
}

void TextLabel::fontSize(int size) {
    // At least 1, so the division by pixelSize in buildMesh gives a scale above zero.
    _fontSize = std::max(size, 1);
    invalidate();
}

void TextLabel::fontStyle(FontStyle s) {
    _fontStyle = s;
    invalidate();
}

void TextLabel::lineSpacing(float factor) {
    _lineSpacing = factor;
    invalidate();
}

const TextLayout* TextLabel::layout(bool wrapped) const {
    Font* font = Font::get(_fontStyle);
    if (!font) return nullptr;
    if (!wrapped) {
        if (!_unwrapped)
            _unwrapped =
                std::make_shared<TextLayout>(layoutText(*font, _text, static_cast<float>(_fontSize), 0, _lineSpacing));
        return _unwrapped.get();
    }
    UiRect* r = uiRect();
    const float width = r ? r->size().x : 0;
    // A rectangle without width cannot wrap anything, so the text stays on one line.
    if (width <= 0) return layout(false);
    // Only the width is compared, so a change of text, size, style or spacing has to reach
    // invalidate().
    if (!_wrapped || _wrappedWidth != width) {
        _wrapped =
            std::make_shared<TextLayout>(layoutText(*font, _text, static_cast<float>(_fontSize), width, _lineSpacing));
        _wrappedWidth = width;
    }
    return _wrapped.get();
}

float TextLabel::preferredWidth() const {
    // Always unwrapped, so the answer does not depend on the width the rectangle has now; the
    // preferred height of a wrapped label does.
    const TextLayout* l = layout(false);
    return l ? l->widestLine : 0;
}

float TextLabel::preferredHeight() const {
    const TextLayout* l = layout(_wrap);
    return l && !l->lines.empty() ? l->height : 0;
}

int TextLabel::missingGlyphs() const {
    const TextLayout* l = layout(false);
    return l ? l->missingGlyphs : 0;
}

void TextLabel::buildMesh(UiMesh& out) const {
    UiRect* r = uiRect();
    if (!r || _text.empty()) return;
    const glm::vec4 color = drawnColor();
    if (color.a <= 0) return;
    const TextLayout* text = layout(_wrap);
    Font* font = Font::get(_fontStyle);
    if (!text || !font || text->lines.empty()) return;

    // Glyphs are rasterised at the canvas's pixel scale (not the object's own scale, so an
    // animated scale does not fill the atlas with sizes).
    Canvas* canvas = r->canvas();
    const float rasterScale = canvas ? canvas->scaleFactor() : 1.0f;
    const int pixelSize =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(_fontSize) * rasterScale)), 1, kMaxPixelSize);
    // Brings raster pixels back to layout units. Size 20 at scale 1.5 is rasterised at 30, so the
    // factor is 20 / 30. Size 400 at scale 2 is held at 512 and the factor of about 0.78 makes up
    // for it.
    const float pixelToUnit = static_cast<float>(_fontSize) / static_cast<float>(pixelSize);
    GlyphAtlas& atlas = font->atlas(pixelSize);
    // Rasterise first: the atlas may grow, which changes every texture coordinate.
    for (const PlacedGlyph& g : text->glyphs) atlas.glyph(g.index);
    out.texture = atlas.texture();
    out.color = color;
    const float texW = static_cast<float>(atlas.texture()->width()),
                texH = static_cast<float>(atlas.texture()->height());

    const Rect area = r->localRect();
    const int a = static_cast<int>(_alignment);
    // LowerCenter is 7: 7 % 3 = 1 gives 0.5, the middle, and 7 / 3 = 2 is the bottom row.
    const float alignX = static_cast<float>(a % 3) * 0.5f;
    const int row = a / 3;
    // y runs upward. For text 40 high in a rectangle of 100, the block's top is 100, 70 or 40
    // above the lower edge.
    const float top = row == 0   ? area.y + area.height
                      : row == 1 ? area.y + (area.height + text->height) * 0.5f
                                 : area.y + text->height;
    const float firstBaseline = top - text->ascender;

    const glm::mat4 m = r->localToScreen();
    // Straight on at the raster scale: snap each pen position to whole pixels so glyphs stay
    // crisp.
    const bool pixelAligned = std::abs(m[0][1]) < 1e-6f && std::abs(m[1][0]) < 1e-6f &&
                              near(m[0][0] * pixelToUnit, 1) && near(m[1][1] * pixelToUnit, 1);

    for (size_t li = 0; li < text->lines.size(); ++li) {
        const TextLine& line = text->lines[li];
        const float baseline = firstBaseline - static_cast<float>(li) * text->lineAdvance;
        // A line wider than the rectangle gives a negative remainder, so centred text overhangs
        // equally on both sides.
        const float lineX = area.x + (area.width - line.width) * alignX;
        for (size_t gi = line.first; gi < line.first + line.count; ++gi) {
            const PlacedGlyph& placed = text->glyphs[gi];
            const AtlasGlyph& g = atlas.glyph(placed.index);
            // A glyph without a bitmap needs no quad; its advance is already in the positions.
            if (g.width == 0) continue;
            const glm::vec4 uv{g.x / texW, g.y / texH, g.width / texW, g.height / texH};
            const glm::vec2 pen{lineX + placed.x, baseline + placed.y};
            UiQuad q;
            q.uvRect = uv;
            glm::vec2* pos = q.corners;
            // True without rotation or shear when one raster pixel covers one screen pixel, as
            // with a matrix scale of 1.5 and pixelToUnit 2 / 3.
            if (pixelAligned) {
                // Rounds the pen, not the corner; the bitmap offsets are whole numbers, so the
                // quad lands on whole pixels too. The bottom is top - height: 12 - 15 puts a
                // descender 3 below the baseline.
                const glm::vec2 at = glm::round(glm::vec2(m * glm::vec4(pen, 0, 1)));
                const glm::vec2 bl = at + glm::vec2(static_cast<float>(g.left), static_cast<float>(g.top - g.height));
                const glm::vec2 size(static_cast<float>(g.width), static_cast<float>(g.height));
                pos[0] = bl;
                pos[1] = bl + glm::vec2(0, size.y);
                pos[2] = bl + size;
                pos[3] = bl + glm::vec2(size.x, 0);
            } else {
                const glm::vec2 bl =
                    pen + glm::vec2(static_cast<float>(g.left), static_cast<float>(g.top - g.height)) * pixelToUnit;
                const glm::vec2 size =
                    glm::vec2(static_cast<float>(g.width), static_cast<float>(g.height)) * pixelToUnit;
                // Each corner goes through the matrix on its own, so a rotated label gets rotated
                // quads.
                const glm::vec2 local[4] = {bl, bl + glm::vec2(0, size.y), bl + size, bl + glm::vec2(size.x, 0)};
                for (int i = 0; i < 4; ++i) pos[i] = glm::vec2(m * glm::vec4(local[i], 0, 1));
            }
            out.quads.push_back(q);
        }
    }
}

void TextLabel::readFields(const nlohmann::json& f) {
    Graphic::readFields(f);
    // Text, size, style and spacing go through their setters because they shape the cached
    // layouts. Alignment and wrap are set directly: the first is applied in buildMesh, the second
    // only chooses between the two layouts.
    text(json_fields::text(f, "text", _text));
    fontSize(json_fields::integer(f, "fontSize", _fontSize));
    _alignment = textAnchorFromName(json_fields::text(f, "alignment", ""), _alignment);
    const std::string style = json_fields::text(f, "fontStyle", "");
    // Other names leave the style as it was.
    if (style == "Bold") fontStyle(FontStyle::Bold);
    if (style == "Normal") fontStyle(FontStyle::Normal);
    _wrap = json_fields::boolean(f, "wrap", _wrap);
    lineSpacing(json_fields::real(f, "lineSpacing", _lineSpacing));
}

}  // namespace engine
