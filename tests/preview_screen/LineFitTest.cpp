// Fitting the place line: the same size and cut as shrinking a step and dropping a character at a
// time would find, with a handful of measurements however long the name is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "preview/LineFit.h"

namespace {

// Both fitting methods are given this same range, otherwise comparing their results would mean
// nothing. From 38 down to 24 there are at most 14 steps.
constexpr int SIZE = 38;
constexpr int SMALLEST = 24;

// Measures with a real label, counting what it is asked to lay out.
class CountingMeasure {
public:
    CountingMeasure() : _label(engine::SceneObject::create("Measured")->addComponent<engine::TextLabel>()) {}
    // The returned function holds a pointer to this object, which must outlive it. Functions taken
    // from one object share its counters, so a test that reads them measures its result with a
    // second object.
    preview::MeasureLine measure() {
        return [this](const std::string& text, int size) {
            ++calls;
            longest = std::max(longest, text.size());
            _label->fontSize(size);
            _label->text(text);
            return _label->preferredWidth();
        };
    }
    int calls = 0;
    size_t longest = 0;

private:
    engine::TextLabel* _label;
};

// Shrinking a step at a time, then dropping one character (and the spaces it leaves) at a time.
preview::FittedLine oneStepAtATime(std::string head, const std::string& tail, float width,
                                   const preview::MeasureLine& measure) {
    // The size goes all the way down before any character is dropped: if the loop stops above
    // SMALLEST the text already fits, and the cutting loop below is not entered. A cut line is
    // therefore set at SMALLEST.
    int size = SIZE;
    std::string text = head + tail;
    while (size > SMALLEST && measure(text, size) > width) --size;
    // An empty head ends the loop even if the line is still too wide. With width 0 and no tail,
    // "Rochester, New York, United States" comes down to the ellipsis alone; with an empty head
    // from the start, the tail is returned without an ellipsis.
    while (!head.empty() && measure(text, size) > width) {
        // The continuation bytes of the last character, then its lead byte.
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
        // For "é", the bytes C3 A9, the loop above takes A9 and this takes C3. The check for empty
        // is needed because back and pop_back are undefined on an empty string.
        if (!head.empty()) head.pop_back();
        while (!head.empty() && head.back() == ' ') head.pop_back();
        // Built anew from what is left of the head, so ellipses don't pile up.
        text = head + "\u2026" + tail;
    }
    return {text, size};
}

bool validUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Bytes 80 to C1 give 0 and are refused: they are continuation bytes or leads of overlong
        // forms. "é" starts with C3, so it takes two bytes, and A9 passes the mask test below.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        // Checked before the continuation bytes are read, so a character cut off at the end is
        // refused without reading past the text.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

TEST(LineFit, TheSizeAndTheCutAreThoseOfShrinkingAndDroppingOneStepAtATime) {
    struct Case {
        std::string head, tail;
        float width;
    };
    // The heads mix characters of one to four bytes, so a cut at a wrong byte would show. Other
    // rows have a tail wider than the line, no head, and no width at all.
    const Case cases[] = {
        {"Rochester", "", 900},
        {"Rochester Institute of Technology, Henrietta", "", 900},
        {"Rochester Institute of Technology, One Lomb Memorial Drive, Henrietta, New York, United States", "", 900},
        {"Rochester Institute of Technology, One Lomb Memorial Drive, Henrietta, New York, United States",
         " (43.1566, -77.6088)", 1500},
        {"Saint-Rémy-de-Provence, Provence-Alpes-Côte d'Azur, France", "", 500},
        {"東京都千代田区丸の内一丁目, 東京都, 日本", "", 400},
        {"Ville "
         "🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔️🏔"
         "️🏔️🏔️, Région",
         "", 450},
        {"A B C D E F G H I J K L M N O P Q R S T U V W X Y Z A B C D E F G H", "", 300},
        {"Rochester", " (43.1566, -77.6088)", 100},
        {"", " (43.1566, -77.6088)", 100},
        {"Rochester, New York, United States", "", 0},
    };
    for (const Case& c : cases) {
        CountingMeasure measured;
        const preview::FittedLine fitted =
            preview::fitLine(c.head, c.tail, c.width, SIZE, SMALLEST, measured.measure());
        const preview::FittedLine expected = oneStepAtATime(c.head, c.tail, c.width, measured.measure());
        EXPECT_EQ(fitted.text, expected.text) << c.head << " in " << c.width;
        EXPECT_EQ(fitted.fontSize, expected.fontSize) << c.head << " in " << c.width;
        EXPECT_TRUE(validUtf8(fitted.text)) << fitted.text;
    }
}

TEST(LineFit, ANameOfAnyLengthIsFittedWithAFewMeasurementsOfAStartOfIt) {
    std::string twentyThousand;
    while (twentyThousand.size() < 20'000) twentyThousand += "Saint-Rémy-de-Provence ";
    std::string megabytes;
    while (megabytes.size() < 3'900'000) megabytes += "Ville-Forgée-É ";
    for (const std::string* name : {&twentyThousand, &megabytes}) {
        CountingMeasure measured;
        const preview::FittedLine fitted =
            preview::fitLine(*name, " (43.1566, -77.6088)", 1200, SIZE, SMALLEST, measured.measure());
        // A halving search needs about log2 of the length in steps. The first name grows to 20,016
        // bytes, whose logarithm rounds up to 15 and allows 68 measurements; the second has
        // 3,900,004 bytes, giving 22 and 96.
        const int bound = 4 * static_cast<int>(std::ceil(std::log2(static_cast<double>(name->size())))) + 8;
        ASSERT_LE(measured.calls, bound) << name->size() << " bytes";
        EXPECT_LT(measured.longest, size_t{4096}) << "no measurement lays out the whole name";
        EXPECT_EQ(fitted.fontSize, SMALLEST);
        EXPECT_TRUE(fitted.text.ends_with("\u2026 (43.1566, -77.6088)")) << fitted.text;
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the kept part is a beginning of the name. The 23 bytes taken off are the
        // ellipsis (3) and the coordinates with their space (20).
        EXPECT_EQ(name->rfind(
                      fitted.text.substr(0, fitted.text.size() - std::string("\u2026 (43.1566, -77.6088)").size()), 0),
                  0u);
        EXPECT_TRUE(validUtf8(fitted.text)) << fitted.text;
        CountingMeasure check;
        EXPECT_LE(check.measure()(fitted.text, fitted.fontSize), 1200.0f);
    }
}
