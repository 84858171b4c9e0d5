#pragma once
// One opened font file (a face of it, for collections): FreeType rasterises its glyphs, HarfBuzz
// shapes text with it. The two read the file independently, so setting a pixel size for the
// atlas never changes how text is measured.
#include <cstdint>
#include <memory>
#include <string>

struct hb_font_t;

namespace engine {

class FontFace {
public:
    // nullptr (logged) when the file cannot be opened as a font.
    static std::unique_ptr<FontFace> open(const std::string& path, int index);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return _path; }
    int index() const { return _index; }
    bool covers(char32_t codepoint) const;
    float unitsPerEm() const { return _unitsPerEm; }
    // FreeType's face (an FT_Face), for the glyph atlas.
    void* ftFace() const { return _ftFace; }
    hb_font_t* hbFont() const { return _hbFont; }

private:
    FontFace() = default;
    std::string _path;
    int _index = 0;
    void* _ftFace = nullptr;
    hb_font_t* _hbFont = nullptr;
    float _unitsPerEm = 2048;
};

}  // namespace engine
