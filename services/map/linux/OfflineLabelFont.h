#pragma once
// The offline map's label face, DejaVu Sans: by name through fontconfig where Cairo has it (the
// desktop), else from its font files, with the hinting Debian's fontconfig gives it (slight), so
// the browser's tiles, drawn by a Cairo without fontconfig, match the desktop's.
#include <cairo.h>

namespace services {

void selectLabelFont(cairo_t* cr, bool bold);

}  // namespace services
