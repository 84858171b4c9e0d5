#pragma once
// OpenGL ES 3 for the renderer's own files; nothing outside engine/render includes it.
#include <GLES3/gl3.h>

#include <string_view>

namespace engine::gl {

// Logs (once per call site and error) any pending GL error; true when there was none.
bool check(std::string_view what);

}  // namespace engine::gl
