/*
 * Runs ICU's bidi and line breaking algorithms on a paragraph of code points. Both functions
 * convert the text to UTF-16, let ICU answer per unit, and map the answers back through
 * codepointOf. Each keeps one ICU object in a static and loads it with new text on every run, so
 * calls to the same function must not overlap between threads. When ICU fails, the result still
 * has one entry per code point.
 */
#include "engine/ui/TextAnalysis.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <memory>

#include "engine/core/Log.h"

namespace engine {
namespace {

// UTF-16 for ICU, with the code point each unit belongs to.
struct Utf16 {
    std::vector<UChar> units;
    // As long as units: an emoji at index 2 of a four-character text takes two units, giving 0, 1,
    // 2, 2, 3.
    std::vector<uint32_t> codepointOf;
};

Utf16 toUtf16(std::u32string_view text) {
    Utf16 out;
    out.units.reserve(text.size());
    out.codepointOf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<UChar32>(text[i]);
        if (U_IS_BMP(c)) {
            out.units.push_back(static_cast<UChar>(c));
            out.codepointOf.push_back(static_cast<uint32_t>(i));
        } else {
            out.units.push_back(U16_LEAD(c));
            out.units.push_back(U16_TRAIL(c));
            out.codepointOf.push_back(static_cast<uint32_t>(i));
            out.codepointOf.push_back(static_cast<uint32_t>(i));
        }
    }
    return out;
}

// Only characters from the Hebrew block up can make text read right to left (explicit
// direction marks included), so text below it skips the algorithm.
bool mayReadRightToLeft(std::u32string_view text) {
    for (char32_t c : text)
        if (c >= 0x0590) return true;
    return false;
}

struct BidiFree {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

std::vector<uint8_t> bidiLevels(std::u32string_view paragraph) {
    std::vector<uint8_t> levels(paragraph.size(), 0);
    if (!mayReadRightToLeft(paragraph)) return levels;
    // Opened once and reused, as ubidi_setPara replaces the previous paragraph.
    static std::unique_ptr<UBiDi, BidiFree> bidi(ubidi_open());
    if (!bidi) return levels;
    const Utf16 text = toUtf16(paragraph);
    UErrorCode status = U_ZERO_ERROR;
    // The first strong character sets the paragraph's direction, as in a text field.
    ubidi_setPara(bidi.get(), text.units.data(), static_cast<int32_t>(text.units.size()), UBIDI_DEFAULT_LTR, nullptr,
                  &status);
    const UBiDiLevel* found = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    if (!found || U_FAILURE(status)) {
        Log::info(std::string("Text direction could not be found (") + u_errorName(status) + "): read left to right");
        return levels;
    }
    // Both units of a surrogate pair write to the same entry, so the result keeps one level per
    // code point.
    for (size_t u = 0; u < text.units.size(); ++u) levels[text.codepointOf[u]] = found[u];
    return levels;
}

std::vector<bool> lineBreakOpportunities(std::u32string_view paragraph) {
    std::vector<bool> breaks(paragraph.size(), false);
    // The lambda runs once. A failure leaves the static null, so the error is logged once and
    // later calls go straight to the space rule.
    static std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            Log::error(std::string("No line breaking rules (") + u_errorName(status) + "): text wraps at spaces only");
            made.reset();
        }
        return made;
    }();
    if (!iterator) {
        // Only the first character after a group of spaces is marked: in "a  b" that is index 3,
        // and the second space is not, so spaces stay at the end of the line before.
        for (size_t i = 1; i < paragraph.size(); ++i) breaks[i] = paragraph[i - 1] == U' ' && paragraph[i] != U' ';
        return breaks;
    }
    const Utf16 text = toUtf16(paragraph);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, text.units.data(), static_cast<int64_t>(text.units.size()), &status);
    if (U_FAILURE(status)) return breaks;
    iterator->setText(&ut, status);
    // next() steps past the start, so 0 is not reported. The last boundary is the end of the text,
    // which has no entry in breaks, hence the size test.
    if (U_SUCCESS(status))
        for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next())
            if (at > 0 && static_cast<size_t>(at) < text.units.size())
                breaks[text.codepointOf[static_cast<size_t>(at)]] = true;
    // The iterator keeps no reference to text that is about to go.
    UText empty = UTEXT_INITIALIZER;
    utext_openUChars(&empty, nullptr, 0, &status);
    iterator->setText(&empty, status);
    utext_close(&ut);
    utext_close(&empty);
    return breaks;
}

}  // namespace engine
