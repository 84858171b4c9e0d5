/*
 * Paints the lamp as two scissored clears, which need no shader or vertex data.
 */
#include "host/TorchIndicator.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "services/Services.h"
#include "services/device/Torch.h"

namespace host {
namespace {

void fillRect(int x, int y, int w, int h, float r, float g, float b) {
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void drawTorchIndicator(int windowWidth, int windowHeight) {
    if (!services::Services::torch().isOn()) return;
    // A 1280 x 720 window gives size 30 and margin 15, so x is 1235 and y 675; GL counts y from
    // the bottom.
    const int size = std::max(12, std::min(windowWidth, windowHeight) / 24);
    const int margin = size / 2;
    const int x = windowWidth - margin - size, y = windowHeight - margin - size;
    glEnable(GL_SCISSOR_TEST);
    fillRect(x - 2, y - 2, size + 4, size + 4, 0.1f, 0.1f, 0.1f);  // a dark rim reads on any picture
    fillRect(x, y, size, size, 1.0f, 0.85f, 0.2f);
    // Left enabled, the scissor would crop later drawing to the lamp.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace host
