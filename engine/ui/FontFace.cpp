/*
 * Opens a font file twice, as a FreeType face and as a HarfBuzz font, and closes both together.
 * open() hands out an object only once both libraries accept the file, so covers() and the
 * destructor use the handles without checking them.
 */
#include "engine/ui/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace engine {
namespace {

// Initialised on the first call and not released, so faces held in statics can still be closed at
// exit. A failed start stays null and makes open() fail.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::error("FreeType could not be initialised: text labels draw nothing");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

}  // namespace

std::unique_ptr<FontFace> FontFace::open(const std::string& path, int index) {
    FT_Face ft = nullptr;
    if (!library() || FT_New_Face(library(), path.c_str(), index, &ft) != 0) {
        Log::error("Font not found: " + quoteForLog(path) + " (its text draws nothing)");
        return nullptr;
    }
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    hb_face_t* face = blob ? hb_face_create(blob, static_cast<unsigned>(index)) : nullptr;
    // The face holds its own reference to the blob; destroying null does nothing, so a failed load
    // needs no branch.
    hb_blob_destroy(blob);
    // HarfBuzz returns a face even for data it cannot read; such a face has no glyphs.
    if (!face || hb_face_get_glyph_count(face) == 0) {
        Log::error("Font cannot be shaped with: " + quoteForLog(path));
        hb_face_destroy(face);
        FT_Done_Face(ft);
        return nullptr;
    }
    std::unique_ptr<FontFace> made(new FontFace());
    made->_path = path;
    made->_index = index;
    made->_ftFace = ft;
    made->_hbFont = hb_font_create(face);
    // The font keeps the face alive from here on.
    hb_face_destroy(face);
    // Shaped in font units: advances and offsets come out exact and independent of any size.
    const unsigned upem = hb_face_get_upem(hb_font_get_face(made->_hbFont));
    hb_font_set_scale(made->_hbFont, static_cast<int>(upem), static_cast<int>(upem));
    hb_ot_font_set_funcs(made->_hbFont);
    made->_unitsPerEm = upem > 0 ? static_cast<float>(upem) : 2048.0f;
    return made;
}

FontFace::~FontFace() {
    hb_font_destroy(_hbFont);
    FT_Done_Face(static_cast<FT_Face>(_ftFace));
}

bool FontFace::covers(char32_t codepoint) const {
    // Glyph index 0 is the missing glyph.
    return FT_Get_Char_Index(static_cast<FT_Face>(_ftFace), codepoint) != 0;
}

}  // namespace engine
