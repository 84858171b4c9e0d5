/*
 * Takes the smallest of the context's texture, renderbuffer and viewport limits and words a
 * message when either side of the screen exceeds it.
 */
#include "host/ScreenLimit.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace host {

std::string screenBeyondGpu(int width, int height) {
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const int most = std::min({texture, renderbuffer, viewport[0], viewport[1]});
    // A limit of zero means the queries yielded nothing usable, so the size is let through.
    if (most <= 0 || (width <= most && height <= most)) return {};
    return "--screen " + std::to_string(width) + "x" + std::to_string(height) +
           " is larger than this GPU can draw: at most " + std::to_string(most) + " pixels a side";
}

}  // namespace host
