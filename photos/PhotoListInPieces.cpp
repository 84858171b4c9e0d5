#include "photos/PhotoListInPieces.h"

#include <algorithm>
#include <exception>
#include <pugixml.hpp>
#include <thread>
#include <vector>

#include "photos/XmlObjectSerializer.h"

namespace photos {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ArrayOfPhotoData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
constexpr std::string_view kTail = "\n</ArrayOfPhotoData>";
// Where the writer starts a record: its own line, indented once.
constexpr std::string_view kRecordStart = "\n  <PhotoData";
constexpr size_t kPieceBytes = size_t{256} * 1024;

// The start of the first record at or after from, or the end of body.
size_t recordStartFrom(std::string_view body, size_t from) {
    for (size_t at = body.find(kRecordStart, from); at != std::string_view::npos;
         at = body.find(kRecordStart, at + 1)) {
        const size_t after = at + kRecordStart.size();
        if (after < body.size() && (body[after] == '>' || body[after] == ' ' || body[after] == '/')) return at;
    }
    return body.size();
}

// What a whole-document parse treats other than a parse of a piece does: a declaration,
// processing instruction or document type inside the root, and a NUL, which ends a piece early.
bool takesPieceParsing(std::string_view piece) {
    return piece.find("<?") == std::string_view::npos && piece.find("<!D") == std::string_view::npos &&
           piece.find('\0') == std::string_view::npos;
}

// Appends the records of pieces [first, last) to out; false when one of them does not read.
bool readPieces(const std::vector<std::string_view>& pieces, size_t first, size_t last, PhotoList& out) {
    try {
        pugi::xml_document doc;
        XmlReadContext context;
        for (size_t i = first; i < last; ++i) {
            const std::string_view piece = pieces[i];
            if (!takesPieceParsing(piece)) return false;
            const pugi::xml_parse_result parsed = doc.load_buffer(
                piece.data(), piece.size(), pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_fragment,
                pugi::encoding_utf8);
            if (!parsed) return false;
            if (!xml_detail::Root<PhotoList>::read(doc, out, context)) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

namespace {

std::optional<PhotoList> readInPieces(std::string_view text, int threads) {
    if (text.size() < kHead.size() + kTail.size() || !text.starts_with(kHead) || !text.ends_with(kTail))
        return std::nullopt;
    const std::string_view body = text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
    // Each piece ends where a record starts; whatever stands before the first record is read
    // with the first piece.
    std::vector<std::string_view> pieces;
    for (size_t start = 0; start < body.size();) {
        const size_t end = recordStartFrom(body, std::min(body.size(), start + kPieceBytes));
        pieces.push_back(body.substr(start, end - start));
        start = end;
    }
    const size_t count = pieces.size();
    const size_t workers = std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1, std::max<size_t>(count, 1));
    std::vector<PhotoList> parts(workers);
    std::vector<char> ok(workers, 0);
    auto range = [&](size_t w) { return std::pair{count * w / workers, count * (w + 1) / workers}; };
    std::vector<std::thread> helpers;
    try {
        for (size_t w = 1; w < workers; ++w)
            helpers.emplace_back([&, w] {
                const auto [first, last] = range(w);
                ok[w] = readPieces(pieces, first, last, parts[w]);
            });
    } catch (const std::exception&) {
        // No thread to be had: this one reads what the helpers would have.
    }
    const size_t started = helpers.size() + 1;
    {
        const auto [first, last] = range(0);
        ok[0] = readPieces(pieces, first, last, parts[0]);
    }
    for (size_t w = started; w < workers; ++w) {
        const auto [first, last] = range(w);
        ok[w] = readPieces(pieces, first, last, parts[w]);
    }
    for (std::thread& helper : helpers) helper.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return std::nullopt;
    PhotoList list;
    size_t total = 0;
    for (const PhotoList& part : parts) total += part.size();
    list.reserve(total);
    for (PhotoList& part : parts)
        list.insert(list.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    return list;
}

}  // namespace

std::optional<PhotoList> readPhotoListInPieces(std::string_view text, int threads) {
    try {
        return readInPieces(text, threads);
    } catch (const std::exception&) {
        // Out of memory for the pieces: the one-document reader has its say.
        return std::nullopt;
    }
}

}  // namespace photos
