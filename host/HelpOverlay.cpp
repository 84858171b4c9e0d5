#include "host/HelpOverlay.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>

#include "engine/core/Time.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "host/OverlayText.h"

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

// The panel: a title, then each control's keys with what it does below them, in one column
// (two when the window is wide), at the largest size that fits.
float panel(engine::Font& font, engine::Font& bold, int px, int width, int height, bool draw) {
    const auto& controls = windowControls(width > height);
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

const std::vector<Control>& windowControls(bool landscape) {
    // The app lays its controls along the bottom edge in portrait and the right edge in
    // landscape, and its mode swipes run along that edge.
    static const auto list = [](bool across) {
        std::vector<Control> controls = {
            {"Left mouse button", "your finger: tap buttons, tabs, photos and map pins; drag to swipe"},
            {across ? "Tabs at the right" : "Tabs at the bottom",
             "create (take or import a photo and pin it), camera (screenshots and video), map"},
            {"Tap a photo, tap again", "select a pinned photo; the second tap opens it full screen"},
        };
        if (across) {
            controls.push_back({"Swipe up / down", "camera: photo or gallery picture; video or screenshot"});
            controls.push_back({"Swipe left / right", "preview: browse"});
        } else {
            controls.push_back(
                {"Swipe left / right", "camera: photo or gallery picture; video or screenshot; preview: browse"});
        }
        const std::vector<Control> rest = {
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
        controls.insert(controls.end(), rest.begin(), rest.end());
        return controls;
    };
    static const std::vector<Control> portrait = list(false), sideways = list(true);
    return landscape ? sideways : portrait;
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
