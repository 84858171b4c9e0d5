/*
 * Sets the label face on a Cairo context in one of two ways, chosen when compiling by a macro that
 * the included header brings in through cairo.h, so that include has to stay above the test.
 * Without fontconfig, the first call loads both weights with FreeType and later calls share them.
 * The text size is left to the caller.
 */
#include "services/map/linux/OfflineLabelFont.h"

#if !CAIRO_HAS_FC_FONT
#include <cairo-ft.h>
#include <ft2build.h>
#include <string>
#include FT_FREETYPE_H

#include "engine/core/Log.h"
#endif

namespace services {

#if CAIRO_HAS_FC_FONT

void selectLabelFont(cairo_t* cr, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

#else

namespace {

// Where Debian installs the faces (the web page carries them at the same paths).
constexpr const char* REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct LabelFaces {
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

// Loaded once and kept for the program's life (Cairo locks a face while it reads it).
cairo_font_face_t* load(FT_Library library, const char* path) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0) {
        engine::Log::error(std::string("Offline map: cannot read the label font ") + path + "; labels use Cairo's own");
        return nullptr;
    }
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// The local static is initialised once even if several threads arrive together. A face that fails
// to load stays null, and the FreeType library is kept because the faces depend on it.
const LabelFaces& labelFaces() {
    static const LabelFaces faces = [] {
        LabelFaces f;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return f;
        f.regular = load(library, REGULAR);
        f.bold = load(library, BOLD);
        return f;
    }();
    return faces;
}

}  // namespace

// A null face falls back to selection by name, without the hinting set below. Cairo copies the
// options, so they can be destroyed at once.
void selectLabelFont(cairo_t* cr, bool bold) {
    cairo_font_face_t* face = bold ? labelFaces().bold : labelFaces().regular;
    if (!face) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        return;
    }
    cairo_set_font_face(cr, face);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

#endif

}  // namespace services
