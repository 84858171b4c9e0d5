#include "preview/LineFit.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace preview {
namespace {

constexpr std::string_view ELLIPSIS = "\u2026";
// The first look at a long head shows this many bytes of it, each further look twice as many:
// a line holds a few dozen characters, so a name of megabytes is never laid out whole.
constexpr size_t FIRST_LOOK_BYTES = 64;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character boundary at or before byte at.
size_t boundaryAtOrBefore(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    while (at > 0 && isContinuation(text[at])) --at;
    return at;
}

// The head cut at a boundary, without the spaces the cut leaves at its end.
std::string_view cutHead(std::string_view head, size_t cut) {
    std::string_view start = head.substr(0, cut);
    while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
    return start;
}

std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

struct WholeFit {
    bool fits = false;
    // When it does not: a start of the head (bytes) that with the tail alone is already too wide,
    // so every cut worth trying lies before it.
    size_t tooWideFrom = 0;
};

// Whether head + tail fits at a size, looking at ever longer starts of the head: the first start
// that is too wide answers no without laying out the rest.
WholeFit wholeFits(std::string_view head, std::string_view tail, float width, int size, const MeasureLine& measure) {
    for (size_t shown = FIRST_LOOK_BYTES;; shown *= 2) {
        const size_t cut = boundaryAtOrBefore(head, shown);
        if (measure(joined(head.substr(0, cut), tail), size) > width) return {false, cut};
        if (cut >= head.size()) return {true, head.size()};
    }
}

}  // namespace

FittedLine fitLine(std::string_view head, std::string_view tail, float width, int fontSize, int smallest,
                   const MeasureLine& measure) {
    smallest = std::min(smallest, fontSize);
    if (wholeFits(head, tail, width, fontSize, measure).fits) return {joined(head, tail), fontSize};
    const WholeFit atSmallest = wholeFits(head, tail, width, smallest, measure);
    if (atSmallest.fits) {
        // It fits at the smallest size and not at the first: halve the sizes between. The whole
        // text is short here, as it fits on the line.
        const std::string whole = joined(head, tail);
        int fitting = smallest, tooWide = fontSize;
        while (tooWide - fitting > 1) {
            const int size = fitting + (tooWide - fitting) / 2;
            (measure(whole, size) <= width ? fitting : tooWide) = size;
        }
        return {whole, fitting};
    }
    if (head.empty()) return {std::string(tail), smallest};

    // The cuts worth trying: every character boundary before the start known to be too wide.
    std::vector<size_t> cuts;
    for (size_t at = 1; at < atSmallest.tooWideFrom; ++at)
        if (!isContinuation(head[at])) cuts.push_back(at);
    // The longest cut that fits, by halving: fitting and tooWide index cuts, -1 standing for the
    // head cut away whole and cuts.size() for a cut known to be too wide.
    std::ptrdiff_t fitting = -1, tooWide = static_cast<std::ptrdiff_t>(cuts.size());
    while (tooWide - fitting > 1) {
        const std::ptrdiff_t mid = fitting + (tooWide - fitting) / 2;
        const std::string_view start = cutHead(head, cuts[static_cast<size_t>(mid)]);
        // Nothing but spaces before the cut is the head cut away whole, which always stands.
        const bool fits = start.empty() || measure(joined(start, ELLIPSIS, tail), smallest) <= width;
        (fits ? fitting : tooWide) = mid;
    }
    const std::string_view start = fitting < 0 ? std::string_view() : cutHead(head, cuts[static_cast<size_t>(fitting)]);
    return {joined(start, ELLIPSIS, tail), smallest};
}

}  // namespace preview
