#include "engine/core/LogQuote.h"

#include <cstdio>

namespace engine {
namespace {

// Length of the well-formed UTF-8 sequence at text[at], or 0 when the bytes there are none.
size_t utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, lowest = 0x10000;
    else return 0;
    if (at + length > text.size()) return 0;
    unsigned point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

unsigned codePoint(std::string_view text, size_t at, size_t length) {
    unsigned point = static_cast<unsigned char>(text[at]) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return point;
}

// Characters a terminal or an editor acts on rather than shows: C1 controls (0x9B starts an
// escape sequence on some terminals), the marks and overrides that reorder what follows them,
// and the separators some viewers start a new line at.
bool turnsOrBreaksTheLine(unsigned point) {
    return (point >= 0x80 && point <= 0x9F) || point == 0x061C || point == 0x200E || point == 0x200F ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

void appendHex(std::string& out, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

// The character at text[at] (length bytes; 0 for a byte that is no UTF-8) as a log line shows it.
// Quotes and backslashes are escaped only where the text goes between quotes of the log's own.
void appendShown(std::string& out, std::string_view text, size_t at, size_t length, bool escapeQuotes) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (escapeQuotes && (c == '"' || c == '\\')) {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else if (c < 0x20 || c == 0x7F || length == 0) {
        appendHex(out, c);
    } else if (length > 1 && turnsOrBreaksTheLine(codePoint(text, at, length))) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", codePoint(text, at, length));
        out += escaped;
    } else {
        out.append(text.substr(at, length));
    }
}

}  // namespace

std::string quoteForLog(std::string_view text, size_t maxBytes) {
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t length = c < 0x80 ? 1 : utf8Length(text, at);
        // What is shown is counted in bytes of the text, so the cut is the same whatever escaping.
        if (at + (length ? length : 1) > maxBytes) break;
        appendShown(out, text, at, length, true);
        at += length ? length : 1;
    }
    out += '"';
    if (at < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string escapeForLog(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t at = 0; at < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        const size_t length = c < 0x80 ? 1 : utf8Length(line, at);
        appendShown(out, line, at, length, false);
        at += length ? length : 1;
    }
    return out;
}

}  // namespace engine
