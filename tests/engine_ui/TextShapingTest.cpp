// Text in every script: characters the first typeface lacks drawn by the installed font that has
// them (looked up once per character), Arabic and Hebrew read right to left inside left-to-right
// text, and text without spaces (Thai, Japanese) wrapped where its words or characters allow.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {

class TextShapingTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = Font::get(FontStyle::Normal);
        ASSERT_NE(font, nullptr);
    }
    TextLayout lay(std::string_view text, float maxWidth = 0) const { return layoutText(*font, text, 40, maxWidth, 1); }
    // The file of the face that draws a glyph.
    std::string fileOf(const PlacedGlyph& g) const {
        const FontFace* face = font->face(Font::keyFace(g.index));
        return face ? face->path() : "";
    }
    Font* font = nullptr;
};

}  // namespace

TEST_F(TextShapingTest, CharactersTheFirstTypefaceLacksComeFromAFontThatHasThem) {
    struct Case {
        const char* name;
        const char* text;
        const char* fontFile;  // part of the drawing font's file name
    };
    const Case cases[] = {
        {"Latin", "December", "DejaVuSans."},
        {"Japanese", "\u5348\u524D", "NotoSansCJK"},  // the AM designator
        {"Thai", "\u0E18\u0E31\u0E19\u0E27\u0E32\u0E04\u0E21", "NotoSansThai"},
        {"Devanagari", "\u0936\u0928\u093F\u0935\u093E\u0930", "NotoSansDevanagari"},
        {"emoji without colour (a rocket)", "\U0001F680", "Symbola"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout l = lay(c.text);
        EXPECT_EQ(l.missingGlyphs, 0);
        ASSERT_FALSE(l.glyphs.empty());
        for (const PlacedGlyph& g : l.glyphs) EXPECT_NE(fileOf(g).find(c.fontFile), std::string::npos) << fileOf(g);
        EXPECT_GT(l.widestLine, 20.0f) << "measured by the glyphs it draws";
    }
    // A character of no installed font counts as missing, each time it shows.
    EXPECT_EQ(lay("a\uE000b\uE000").missingGlyphs, 2);
}

TEST_F(TextShapingTest, AFallbackIsLookedUpOncePerCharacter) {
    auto log = CaptureLogSink::attach();
    for (const char* text : {"12\u6708", "\u6708 26", "1\u67082", "\uE000", "x\uE000"}) lay(text);
    EXPECT_EQ(log->count("Font fallback for U+6708"), 1u);
    EXPECT_EQ(log->count("No installed font draws U+E000"), 1u);
    EXPECT_EQ(log->count("Font fallback"), 1u);
}

TEST_F(TextShapingTest, RightToLeftTextReadsRightToLeftWithinALine) {
    // Logical order: "Day ", the Hebrew word for Sabbath (shin, bet, tav), " now".
    const TextLayout l = lay("Day \u05E9\u05D1\u05EA now");
    ASSERT_EQ(l.lines.size(), 1u);
    const TextLayout day = lay("Day"), shin = lay("\u05E9"), tav = lay("\u05EA"), now = lay("now");
    ASSERT_EQ(l.glyphs.size(), 11u);
    for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GE(l.glyphs[i].x, l.glyphs[i - 1].x) << "left to right";
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l.glyphs[i].index, day.glyphs[i].index) << "Latin first";
    EXPECT_EQ(l.glyphs[4].index, tav.glyphs[0].index) << "the Hebrew word's last letter leftmost";
    EXPECT_EQ(l.glyphs[6].index, shin.glyphs[0].index) << "its first letter rightmost";
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l.glyphs[8 + i].index, now.glyphs[i].index) << "the Latin word after it";

    // A paragraph that starts right to left puts its Latin words in its own order.
    const TextLayout rtl = lay("\u05E9\u05D1\u05EA Day");
    ASSERT_EQ(rtl.glyphs.size(), 7u);
    EXPECT_EQ(rtl.glyphs[0].index, day.glyphs[0].index) << "the Latin word leftmost";
    EXPECT_EQ(rtl.glyphs.back().index, shin.glyphs[0].index) << "the first letter rightmost";
}

TEST_F(TextShapingTest, TextWithoutSpacesWrapsBetweenItsWordsOrCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> words;  // no spaces between them
    };
    const Case cases[] = {
        // "day", "Saturday", "day", "Sunday", "day", "Monday", "day", "Tuesday", as its dictionary has them.
        {"Thai",
         {"\u0E27\u0E31\u0E19", "\u0E40\u0E2A\u0E32\u0E23\u0E4C", "\u0E27\u0E31\u0E19",
          "\u0E2D\u0E32\u0E17\u0E34\u0E15\u0E22\u0E4C", "\u0E27\u0E31\u0E19", "\u0E08\u0E31\u0E19\u0E17\u0E23\u0E4C",
          "\u0E27\u0E31\u0E19", "\u0E2D\u0E31\u0E07\u0E04\u0E32\u0E23"}},
        {"Japanese: Saturday, Sunday, Monday, a character each",
         {"\u571F", "\u66DC", "\u65E5", "\u65E5", "\u66DC", "\u65E5", "\u6708", "\u66DC", "\u65E5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        float widest = 0;
        for (const std::string& w : c.words) text += w, widest = std::max(widest, lay(w).widestLine);
        const TextLayout one = lay(text);
        const float maxWidth = std::max(widest, one.widestLine * 0.45f);
        const TextLayout wrapped = lay(text, maxWidth);
        EXPECT_EQ(wrapped.missingGlyphs, 0);
        EXPECT_GE(wrapped.lines.size(), 3u);
        float total = 0;
        for (const TextLine& line : wrapped.lines) {
            EXPECT_LE(line.width, maxWidth + 1e-3f);
            EXPECT_GT(line.width, 0);
            total += line.width;
        }
        EXPECT_NEAR(total, one.widestLine, 0.5f) << "every glyph on some line, none twice";
        EXPECT_EQ(wrapped.glyphs.size(), one.glyphs.size());
        // Each line holds whole words: its width is the sum of some words' widths.
        size_t next = 0;
        for (const TextLine& line : wrapped.lines) {
            float words = 0;
            while (next < c.words.size() && words + lay(c.words[next]).widestLine <= line.width + 0.5f)
                words += lay(c.words[next++]).widestLine;
            EXPECT_NEAR(words, line.width, 0.5f) << "a line ends between two words";
        }
    }
}

TEST_F(TextShapingTest, ATabIsFourSpacesAndControlCharactersDrawNothing) {
    const float space = lay("a b").widestLine - lay("ab").widestLine;
    EXPECT_NEAR(lay("a\tb").widestLine - lay("ab").widestLine, 4 * space, 1e-3f);
    EXPECT_NEAR(lay("a\x01\rb").widestLine, lay("ab").widestLine, 1e-3f);
    EXPECT_EQ(lay("a\x01\rb").missingGlyphs, 0);
}

// Place names come from a geocoder and photo files: any text at all is laid out without harm.
TEST_F(TextShapingTest, UnusualTextIsLaidOutWithoutHarm) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string longArabic;
    for (int i = 0; i < 400; ++i) longArabic += "\u0627\u0644\u0633\u0628\u062A";
    const Case cases[] = {
        {"direction overrides left open", "\u202Eabc\u202Bdef\u2067ghi"},
        {"marks with nothing to attach to", "\u0301\u0E48\u093F x"},
        {"joiners and selectors alone", "\u200D\uFE0F\u200C"},
        {"broken UTF-8 inside Arabic", "\u0627\xD9\u0644\xFF\u0633"},
        {"a long word of Arabic", longArabic},
        {"a character outside Unicode's planes", "\xF4\x90\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout wrapped = lay(c.text, 200);
        for (const TextLine& line : wrapped.lines) EXPECT_LE(line.first + line.count, wrapped.glyphs.size());
        for (const PlacedGlyph& g : wrapped.glyphs) EXPECT_NE(font->face(Font::keyFace(g.index)), nullptr);
        const TextLayout one = lay(c.text);
        EXPECT_EQ(one.lines.size(), 1u);
        EXPECT_EQ(wrapped.glyphs.size(), one.glyphs.size()) << "wrapping loses no glyph";
    }
}
