/*
 * Gives a saved file to the user through the browser, by its share sheet where that is possible
 * and otherwise as a download. handOver notes the file's name under a new id and calls into the
 * page. The page reports back with that id and an outcome number through the exported C function,
 * and ended logs the result and forgets the id.
 */
#include "services/gallery/web/SavedFileHandOver.h"

#include <emscripten/emscripten.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {
namespace {

// The bytes are copied out of the program's memory (shared between threads, which a Blob cannot
// hold). A Blob address lives until it is revoked: long enough for the browser to start the
// download, then it goes.
// clang-format off
EM_JS(void, pageHandOver, (int id, const char* name, const char* type, const uint8_t* bytes, int size), {
    const fileName = UTF8ToString(name);
    const file = new File([HEAPU8.slice(bytes, bytes + size)], fileName, {type: UTF8ToString(type)});
    const download = () => {
        const url = URL.createObjectURL(file);
        const a = document.createElement("a");
        a.href = url;
        a.download = fileName;
        a.style.display = "none";
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    };
    // Without the Activation API the share is tried: a browser that wants a tap refuses it, and
    // the file is downloaded then.
    const active = navigator.userActivation ? navigator.userActivation.isActive : true;
    let shareable = false;
    try {
        // canShare is asked about this very file, since a browser may have a share sheet that does
        // not take files or not this type.
        shareable = active && !!navigator.share && !!navigator.canShare && navigator.canShare({files: [file]});
    } catch (e) {
        // An exception from the check counts as no, so the file is still downloaded.
        shareable = false;
    }
    if (!shareable) {
        download();
        // The exported function casts this number straight to Outcome, so 0 to 3 here must stay in
        // step with that enum's values.
        _ormaline_gallery_handed_over(id, 0);
        return;
    }
    navigator.share({files: [file]}).then(() => _ormaline_gallery_handed_over(id, 1), (e) => {
        if (e && e.name === "AbortError") return _ormaline_gallery_handed_over(id, 2);
        console.error("Gallery: the browser refused to share " + fileName + ": " + e);
        download();
        _ormaline_gallery_handed_over(id, 3);
    });
});
// clang-format on

std::map<int, std::string>& waiting() {
    // Holds the names of files whose outcome has not been reported yet.
    static std::map<int, std::string> names;
    return names;
}

int handOverCounter = 0;

}  // namespace

// Goes by the last extension, whatever its case: "A.JPG" gives "image/jpeg", and a name without an
// extension gets the general binary type.
const char* SavedFileHandOver::typeOf(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes of a UTF-8 name can be.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".png") return "image/png";
    if (extension == ".mp4") return "video/mp4";
    if (extension == ".webm") return "video/webm";
    return "application/octet-stream";
}

void SavedFileHandOver::handOver(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string name = std::filesystem::path(path).filename().string();
    const int id = ++handOverCounter;
    // Must come before the call: a plain download reports its outcome while pageHandOver is still
    // running.
    waiting()[id] = name;
    // The page copies the strings and bytes before it returns, so they need to live only as long
    // as this call, even when a share ends much later.
    pageHandOver(id, name.c_str(), typeOf(name), bytes.data(), static_cast<int>(bytes.size()));
}

void SavedFileHandOver::ended(int id, Outcome outcome) {
    const auto found = waiting().find(id);
    // An id that is unknown or already reported is ignored, so each file is logged at most once.
    if (found == waiting().end()) return;
    // Copied before the erase, which destroys the stored name.
    const std::string name = engine::quoteForLog(found->second, engine::LOG_QUOTE_PATH_BYTES);
    waiting().erase(found);
    switch (outcome) {
        case Outcome::Downloaded: engine::Log::info("Gallery: " + name + " downloaded"); break;
        case Outcome::Shared: engine::Log::info("Gallery: " + name + " handed to the share sheet"); break;
        case Outcome::ShareClosed:
            engine::Log::info("Gallery: " + name + " stays in the page's album only: the share sheet was closed");
            break;
        case Outcome::ShareRefusedDownloaded:
            engine::Log::info("Gallery: " + name + " downloaded: the browser refused to share it");
            break;
    }
}

}  // namespace services

extern "C" EMSCRIPTEN_KEEPALIVE void ormaline_gallery_handed_over(int id, int outcome) {
    services::SavedFileHandOver::ended(id, static_cast<services::SavedFileHandOver::Outcome>(outcome));
}
