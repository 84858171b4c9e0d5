// Outside text quoted into a log line: short, escaped, one line, and honest about its length.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/LogQuote.h"

using engine::quoteForLog;

TEST(LogQuote, ShortTextIsQuotedWholeAndEscapedSoItStaysOneLine) {
    struct Case {
        std::string text, quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"../outside", "\"../outside\""},
        {"Café Zürich", "\"Café Zürich\""},
        {"two\nlines\r\tand \"quotes\" \\", "\"two\\nlines\\r\\tand \\\"quotes\\\" \\\\\""},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         "\"nul\\x00bell\\x07del\\x7f\""},
        {"bad \xff\xc3 utf-8 \xed\xa0\x80", "\"bad \\xff\\xc3 utf-8 \\xed\\xa0\\x80\""},
        // What a terminal or an editor would act on: an escape, C1's escape (U+009B), a bidirectional
        // override and isolate, a line separator.
        {"\x1b[31mred \u202Etxt.exe\u2066 \u2028next\u0085\xc2\x9b"
         "2J",
         "\"\\x1b[31mred \\u202etxt.exe\\u2066 \\u2028next\\u0085\\u009b2J\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteForLog(c.text), c.quoted) << c.text;
}

TEST(LogQuote, LongTextShowsAPrefixCutBetweenCharactersAndItsWholeLength) {
    const std::string uid(5 * 1024 * 1024, '7');
    const std::string quoted = quoteForLog(uid);
    EXPECT_EQ(quoted, "\"" + std::string(engine::LOG_QUOTE_BYTES, '7') + "\"... (5242880 bytes)");

    // "é" is two bytes; a cut through it would leave half a character.
    EXPECT_EQ(quoteForLog("ab\xc3\xa9"
                          "cd",
                          3),
              "\"ab\"... (6 bytes)");
    EXPECT_EQ(quoteForLog("ab\xc3\xa9"
                          "cd",
                          4),
              "\"ab\xc3\xa9\"... (6 bytes)");
    EXPECT_EQ(quoteForLog("abcd", 4), "\"abcd\"");
    // Escaping makes the quote longer, never the share of the text it shows.
    std::string escaped;
    for (int i = 0; i < 10; ++i) escaped += "\\n";
    EXPECT_EQ(quoteForLog(std::string(100, '\n'), 10), "\"" + escaped + "\"... (100 bytes)");
}

// A line already holding quoted text (a JSON step, a name in quotes) keeps its quotes and
// backslashes; only what would turn or break the line is escaped, as quoteForLog escapes it.
TEST(LogQuote, ALineOfQuotedTextKeepsItsNotationAndLosesOnlyWhatTurnsOrBreaksIt) {
    struct Case {
        std::string line, shown;
    };
    const Case cases[] = {
        {R"(step 2 ({"tap":"Café \"B\""}) failed: no "B")", R"(step 2 ({"tap":"Café \"B\""}) failed: no "B")"},
        {"named \"a\u202Eb\u2066c\u2028d\u0085e\"", R"(named "a\u202eb\u2066c\u2028d\u0085e")"},
        {"two\nlines\x1b[2J \xff", R"(two\nlines\x1b[2J \xff)"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::escapeForLog(c.line), c.shown) << c.line;
}
