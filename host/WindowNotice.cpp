/*
 * Shows one line of text over the screen. Showing a notice only fills the shared state; the
 * installed overlay pass counts its time down and draws it until none is left.
 */
#include "host/WindowNotice.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/Draw2D.h"
#include "engine/ui/Font.h"
#include "host/OverlayText.h"

namespace host {
namespace {

constexpr float SHOW_SECONDS = 6.0f;

struct Notice {
    std::string line;
    float left = 0;
};

Notice& notice() {
    static Notice n;
    return n;
}

// A dark band across the window, a little below its top edge, with the line wrapped in it.
void draw(const Notice& n, int width, int height) {
    engine::Font* font = engine::Font::get(engine::FontStyle::Normal);
    if (!font || n.left <= 0 || n.line.empty()) return;
    // The last second doubles as the fade: 0.4 seconds left gives alpha 0.4.
    const float alpha = std::min(1.0f, n.left);
    // A 540 x 960 screen gives 18; a shorter side under 360 stays at 12.
    const int px = std::max(12, std::min(width, height) / 30);
    const float margin = px * 0.8f, textWidth = static_cast<float>(width) - margin * 4;
    // This first call is for the wrapped height alone, since the band must be filled before the
    // text goes over it.
    const float textHeight = drawText(*font, n.line, px, 0, 0, textWidth, {}, false);
    const float top = static_cast<float>(height) - px * 3.0f;
    fill(margin, top - textHeight - margin * 2, static_cast<float>(width) - margin * 2, textHeight + margin * 2,
         {0.55f, 0.08f, 0.08f, 0.9f * alpha});
    drawText(*font, n.line, px, margin * 2, top - margin, textWidth, {1, 1, 1, alpha});
}

}  // namespace

void installWindowNotice() {
    engine::Draw2D::addOverlay([](int width, int height) {
        Notice& n = notice();
        if (n.left > 0) n.left -= engine::Time::unscaledDeltaTime();
        draw(n, width, height);
    });
}

void showWindowNotice(const std::string& line) {
    notice().line = line;
    notice().left = SHOW_SECONDS;
}

}  // namespace host
