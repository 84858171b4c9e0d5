// A geocoder's place names on their way to the screen: a reply (status and body) through the
// reply handling, the bound on a received name and the preview's fit of its line. Properties: it
// never throws; only a 2xx answer gives a name, and that name is bounded; valid UTF-8 in stays
// valid UTF-8 after the bound and the fit; the fit takes O(log n) measurements, keeps the tail and
// shows a start of the name; the name's log quote is one line with nothing a terminal acts on.
//
// Input: an optional "!" (no complete answer came), an optional three-digit status (200 when
// none), then the body.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "photos/PlaceNameBound.h"
#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "preview/LineFit.h"
#include "services/http/HttpClient.h"
#include "world/LocationManager.h"

namespace {

constexpr std::string_view TAIL = " (43.1566, -77.6088)";
constexpr std::string_view ELLIPSIS = "\u2026";

bool validUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned point = 0, lowest = 0;
        if (lead < 0x80) length = 1, point = lead;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F, lowest = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0F, lowest = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07, lowest = 0x10000;
        else return false;
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

void check(bool holds) {
    if (!holds) std::abort();
}

// The line's width as a label lays it out (the UI's font), or a width per byte where the font is
// missing.
float measured(const std::string& text, int size) {
    if (engine::Font* font = engine::Font::get(engine::FontStyle::Normal))
        return engine::layoutText(*font, text, static_cast<float>(size), 0, 1).widestLine;
    return static_cast<float>(text.size()) * static_cast<float>(size) * 0.5f;
}

void fitAndCheck(const std::string& name, float width) {
    int calls = 0;
    const preview::FittedLine fitted =
        preview::fitLine(name, TAIL, width, 38, 24, [&calls](const std::string& text, int size) {
            ++calls;
            return measured(text, size);
        });
    const double bound = 4 * std::ceil(std::log2(static_cast<double>(name.size()) + 2)) + 8;
    check(calls <= bound);
    check(fitted.fontSize >= 24 && fitted.fontSize <= 38);
    const std::string_view text = fitted.text;
    check(text.ends_with(TAIL));
    std::string_view head = text.substr(0, text.size() - TAIL.size());
    // Kept whole only where it fits at the size given (a name that is just "…" may be either).
    const bool whole = head == name && (name.empty() || measured(fitted.text, fitted.fontSize) <= width);
    if (!whole) {
        // Cut: a start of the name and the ellipsis, fitting unless nothing of the name could.
        check(head.ends_with(ELLIPSIS) && fitted.fontSize == 24);
        head.remove_suffix(ELLIPSIS.size());
        check(std::string_view(name).starts_with(head));
        if (!head.empty()) check(measured(fitted.text, fitted.fontSize) <= width);
    }
    if (validUtf8(name)) check(validUtf8(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    services::HttpResponse reply;
    reply.statusCode = 200;
    if (input.starts_with("!")) {
        reply.isNetworkError = true;
        input.remove_prefix(1);
    }
    if (input.size() >= 3 && std::isdigit(static_cast<unsigned char>(input[0])) &&
        std::isdigit(static_cast<unsigned char>(input[1])) && std::isdigit(static_cast<unsigned char>(input[2]))) {
        reply.statusCode = std::stol(std::string(input.substr(0, 3)));
        input.remove_prefix(3);
    }
    reply.text = std::string(input);

    std::string name, why;
    const bool found = LocationManager::placeNameFromReply(reply, name, why);
    if (!found) {
        check(!why.empty());
    } else {
        check(!reply.isNetworkError && reply.statusCode >= 200 && reply.statusCode <= 299);
        check(name.size() <= photos::PLACE_NAME_MAX_BYTES);
        // The JSON reader takes only UTF-8, so every name it gives is.
        check(validUtf8(name));
        const std::string quoted = engine::quoteForLog(name);
        for (unsigned char c : quoted) check(c >= 0x20 && c != 0x7F);
        check(quoted.find("\u202e") == std::string::npos);
        fitAndCheck(name, 700);
    }

    // The bound and the fit on any bytes at all, as a saved record or another reader may give.
    const std::string bounded = photos::boundPlaceName(reply.text);
    check(bounded.size() <= photos::PLACE_NAME_MAX_BYTES);
    check(std::string_view(reply.text).starts_with(bounded));
    if (validUtf8(reply.text)) check(validUtf8(bounded));
    fitAndCheck(bounded, static_cast<float>(size % 1500));
    return 0;
}
