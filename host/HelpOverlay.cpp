#include "host/HelpOverlay.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>

#include "engine/core/Time.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"

namespace host {
namespace {

constexpr float HINT_SECONDS = 6.0f;

struct Help {
    bool shown = false;
    float hintLeft = HINT_SECONDS;
    // The press that closed the panel: its drag and release are the panel's too, or the app
    // would see a finger lift (or move) that never came down.
    bool closingPress = false;
};

Help& help() {
    static Help h;
    return h;
}

// Text with its top-left corner at (x, top), wrapped at maxWidth (0: one line), in target pixels;
// returns the height it took.
float drawText(engine::Font& font, const std::string& text, int pixelSize, float x, float top, float maxWidth,
               glm::vec4 colour, bool draw = true) {
    engine::TextLayout layout = engine::layoutText(font, text, static_cast<float>(pixelSize), maxWidth, 1);
    if (layout.lines.empty()) return 0;
    if (!draw) return static_cast<float>(layout.lines.size()) * layout.lineAdvance;
    engine::GlyphAtlas& atlas = font.atlas(pixelSize);
    for (const auto& g : layout.glyphs) atlas.glyph(g.index);
    const float texW = static_cast<float>(atlas.texture()->width()),
                texH = static_cast<float>(atlas.texture()->height());
    for (size_t li = 0; li < layout.lines.size(); ++li) {
        const engine::TextLine& line = layout.lines[li];
        const float baseline = std::round(top - layout.ascender - static_cast<float>(li) * layout.lineAdvance);
        for (size_t gi = line.first; gi < line.first + line.count; ++gi) {
            const engine::PlacedGlyph& placed = layout.glyphs[gi];
            const engine::AtlasGlyph& g = atlas.glyph(placed.index);
            if (g.width == 0) continue;
            const glm::vec2 bl(std::round(x + placed.x) + static_cast<float>(g.left),
                               baseline + static_cast<float>(g.top - g.height));
            const glm::vec2 size(static_cast<float>(g.width), static_cast<float>(g.height));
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

// The panel: a title, then each control's keys with what it does below them, in one column
// (two when the window is wide), at the largest size that fits.
float panel(engine::Font& font, engine::Font& bold, int px, int width, int height, bool draw) {
    const auto& controls = windowControls();
    const glm::vec4 white(1), amber(1.0f, 0.72f, 0.15f, 1), grey(0.7f, 0.75f, 0.8f, 1);
    const float margin = px * 1.2f, gap = px * 0.55f;
    const int columns = width > height ? 2 : 1;
    const float columnWidth =
        (static_cast<float>(width) - margin * static_cast<float>(columns + 1)) / static_cast<float>(columns);
    float top = static_cast<float>(height) - margin;
    top -= drawText(bold, "Ormaline: controls", px + px / 3, margin, top, 0, amber, draw) + gap * 1.5f;
    const float columnTop = top;
    float lowest = top;
    const size_t perColumn = (controls.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
    for (size_t i = 0; i < controls.size(); ++i) {
        const size_t column = i / perColumn;
        if (i % perColumn == 0) top = columnTop;
        const float x = margin + static_cast<float>(column) * (columnWidth + margin);
        top -= drawText(bold, controls[i].keys, px, x, top, columnWidth, amber, draw);
        top -= drawText(font, controls[i].does, px, x, top, columnWidth, white, draw) + gap;
        lowest = std::min(lowest, top);
    }
    lowest -= drawText(font, "F1, Escape or a click closes this panel.", px, margin, lowest - gap, 0, grey, draw) + gap;
    return static_cast<float>(height) - lowest;  // the height used
}

void draw(Help& help, int width, int height) {
    if (!help.shown && help.hintLeft <= 0) return;
    engine::Font* font = engine::Font::get(engine::FontStyle::Normal);
    engine::Font* bold = engine::Font::get(engine::FontStyle::Bold);
    if (!font || !bold) return;
    const int shortSide = std::min(width, height);
    if (!help.shown) {
        // A small tag in the top-left corner, clear of the middle of the picture.
        const int px = std::max(11, shortSide / 36);
        const float alpha = std::min(1.0f, help.hintLeft);
        const std::string text = "F1: help";
        const float textWidth = engine::layoutText(*font, text, static_cast<float>(px), 0, 1).widestLine;
        const float pad = px * 0.5f, top = static_cast<float>(height) - pad;
        fill(pad, top - px * 1.6f, textWidth + pad * 2, px * 1.6f, {0, 0, 0, 0.6f * alpha});
        drawText(*font, text, px, pad * 2, top - px * 0.25f, 0, {1, 1, 1, alpha});
        return;
    }
    fill(0, 0, static_cast<float>(width), static_cast<float>(height), {0.04f, 0.06f, 0.1f, 0.97f});
    int px = std::max(10, shortSide / 28);
    while (px > 8 && panel(*font, *bold, px, width, height, false) > static_cast<float>(height)) --px;
    panel(*font, *bold, px, width, height, true);
}

}  // namespace

const std::vector<Control>& windowControls() {
    static const std::vector<Control> list = {
        {"Left mouse button", "your finger: tap buttons, tabs, photos and map pins; drag to swipe"},
        {"Tabs at the bottom", "create (take or import a photo and pin it), camera (screenshots and video), map"},
        {"Tap a photo, tap again", "select a pinned photo; the second tap opens it full screen"},
        {"Swipe left / right", "camera: photo or gallery picture; video or screenshot; preview: browse"},
        {"Mouse wheel", "pinch (two fingers round the pointer): resize a photo"},
        {"Right button drag", "turn the phone: look around the AR scene"},
        {"W A S D", "walk the phone forward, left, back, right"},
        {"Q E", "move the phone down, up"},
        {"R", "turn the phone between portrait and landscape"},
        {"Escape", "the phone's back key: close the preview or a panel"},
        {"Drop a picture", "on the window: answers the gallery when it asks for one"},
        {"F1", "show or hide this help"},
        {"Close the window", "quit (photos and settings are saved)"},
    };
    return list;
}

void installHelpOverlay() {
    engine::Draw2D::addOverlay([](int width, int height) {
        Help& h = help();
        if (h.hintLeft > 0) h.hintLeft -= engine::Time::unscaledDeltaTime();
        draw(h, width, height);
    });
}

bool helpOverlayTakes(const SDL_Event& e) {
    Help& h = help();
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1) {
        h.shown = !h.shown;
        h.hintLeft = 0;
        return true;
    }
    if (h.closingPress) {
        if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK) != 0) return true;
        if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
            h.closingPress = false;
            return true;
        }
    }
    if (!h.shown) return false;
    switch (e.type) {
        case SDL_KEYDOWN:
            if (e.key.keysym.sym != SDLK_ESCAPE) return false;
            h.shown = false;
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            h.shown = false;
            h.closingPress = true;
            return true;
        case SDL_MOUSEMOTION:
            // A press that began before the panel opened drags nothing under it; its release
            // still reaches the app, whose finger would otherwise stay down.
            return (e.motion.state & SDL_BUTTON_LMASK) != 0;
        default: return false;
    }
}

}  // namespace host
