// Fallback fonts where no font service exists (the browser): the fonts the program carries in its
// own file system, below the folder Debian installs them in, asked in a fixed order (DejaVu first,
// as the UI's own family, then by path) whether they draw the character.
#ifdef __EMSCRIPTEN__
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/FontFallback.h"

namespace engine {
namespace {

constexpr const char* kCarriedFonts = "/usr/share/fonts";

struct CarriedFace {
    FontFile file;
    FT_Face face = nullptr;
    bool bold = false;
};

struct Carried {
    FT_Library library = nullptr;
    std::vector<CarriedFace> faces;
};

bool isFontFile(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

Carried& carried() {
    static Carried c = [] {
        Carried loaded;
        if (FT_Init_FreeType(&loaded.library) != 0) return loaded;
        std::vector<std::filesystem::path> paths;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(kCarriedFonts, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && isFontFile(it->path())) paths.push_back(it->path());
        std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
            const bool aFirst = a.string().find("/dejavu/") != std::string::npos;
            const bool bFirst = b.string().find("/dejavu/") != std::string::npos;
            return aFirst != bFirst ? aFirst : a < b;
        });
        for (const auto& path : paths) {
            FT_Face face = nullptr;
            if (FT_New_Face(loaded.library, path.c_str(), 0, &face) != 0) continue;
            if (FT_HAS_COLOR(face) || !FT_IS_SCALABLE(face)) {
                FT_Done_Face(face);
                continue;
            }
            loaded.faces.push_back({FontFile{path.string(), 0}, face, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0});
        }
        if (loaded.faces.empty()) Log::error(std::string("No fonts carried below ") + kCarriedFonts + ": no fallback fonts");
        return loaded;
    }();
    return c;
}

std::mutex& guard() {
    static std::mutex m;
    return m;
}

}  // namespace

std::optional<FontFile> findFallbackFont(char32_t codepoint, const std::string&, bool bold) {
    std::lock_guard lock(guard());
    const CarriedFace* found = nullptr;
    for (const CarriedFace& f : carried().faces) {
        if (FT_Get_Char_Index(f.face, codepoint) == 0) continue;
        if (f.bold == bold) return f.file;
        if (!found) found = &f;
    }
    if (found) return found->file;
    return std::nullopt;
}

// The carried files are at Debian's paths, which the font loader knows by themselves.
std::optional<FontFile> findFontFile(const std::string&, bool) { return std::nullopt; }

}  // namespace engine
#endif  // __EMSCRIPTEN__
