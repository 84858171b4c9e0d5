#pragma once
// Text and panels the window host draws over the app (the help, the window's own notices), in
// target pixels with y up.
#include <glm/glm.hpp>

#include <string>

#include "engine/ui/Font.h"

namespace host {

// Text with its top-left corner at (x, top), wrapped at maxWidth (0: one line), in target pixels;
// returns the height it took.
float drawText(engine::Font& font, const std::string& text, int pixelSize, float x, float top, float maxWidth,
               glm::vec4 colour, bool draw = true);

void fill(float x, float y, float w, float h, glm::vec4 colour);

}  // namespace host
