/*
 * Turns laid-out text into one textured quad per visible glyph, and a filled rectangle into one
 * quad without a texture. Measuring and drawing use the same layout and return the same height, so
 * a caller can try a size with draw false and then draw it.
 */
#include "host/OverlayText.h"

#include <cmath>

#include "engine/render/Draw2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextLayout.h"

namespace host {

// Text with its top-left corner at (x, top), wrapped at maxWidth (0: one line), in target pixels;
// returns the height it took.
float drawText(engine::Font& font, const std::string& text, int pixelSize, float x, float top, float maxWidth,
               glm::vec4 colour, bool draw) {
    engine::TextLayout layout = engine::layoutText(font, text, static_cast<float>(pixelSize), maxWidth, 1);
    if (layout.lines.empty()) return 0;
    if (!draw) return static_cast<float>(layout.lines.size()) * layout.lineAdvance;
    engine::GlyphAtlas& atlas = font.atlas(pixelSize);
    // Requests every glyph before the texture size is read, so texture coordinates are divided by
    // the size the atlas has with all of them in.
    for (const auto& g : layout.glyphs) atlas.glyph(g.index);
    const float texW = static_cast<float>(atlas.texture()->width()),
                texH = static_cast<float>(atlas.texture()->height());
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const engine::TextLine& line = layout.lines[li];
        // With y up, later lines sit lower: top 100, ascender 12 and advance 16 give baselines 88
        // and 72.
        const float baseline = std::round(top - layout.ascender - static_cast<float>(li) * layout.lineAdvance);
        for (size_t gi = line.first; gi < line.first + line.count; ++gi) {
            const engine::PlacedGlyph& placed = layout.glyphs[gi];
            const engine::AtlasGlyph& g = atlas.glyph(placed.index);
            if (g.width == 0) continue;
            // Bottom-left corner: a glyph with top 9 and height 12 starts 3 pixels below the
            // baseline.
            const glm::vec2 bl(std::round(x + placed.x) + static_cast<float>(g.left),
                               baseline + static_cast<float>(g.top - g.height));
            const glm::vec2 size(static_cast<float>(g.width), static_cast<float>(g.height));
            // Bottom left, top left, top right, bottom right, the order fill() uses too.
            const glm::vec2 corners[4] = {bl, bl + glm::vec2(0, size.y), bl + size, bl + glm::vec2(size.x, 0)};
            engine::Draw2D::quad(atlas.texture().get(), corners,
                                 {g.x / texW, g.y / texH, g.width / texW, g.height / texH}, colour);
        }
    }
    return static_cast<float>(layout.lines.size()) * layout.lineAdvance;
}

void fill(float x, float y, float w, float h, glm::vec4 colour) {
    const glm::vec2 corners[4] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    engine::Draw2D::quad(nullptr, corners, {0, 0, 1, 1}, colour);
}

}  // namespace host
