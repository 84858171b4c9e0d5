// The preview's date, weekday, time and date wheels in the user's culture, drawn headless: every
// character of them has a glyph of some installed font (none shows as the missing glyph), and
// Arabic reads right to left with its letters joined. ORMALINE_CULTURE_SHOTS=folder keeps each
// frame there as CULTURE_VIEW.png, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "preview_support/PreviewStage.h"
#include "qz/utils/Culture.h"
#include "support/Golden.h"

using namespace preview_testing;

namespace {

// A photo from the AR view shows its weekday and time; an import shows its date on the wheels,
// here with the month wheel pulled open so the months around it show too.
enum class View { WeekdayAndTime, MonthWheel };

struct CultureCase {
    const char* culture;
    View view;
    friend void PrintTo(const CultureCase& c, std::ostream* os) {
        *os << c.culture << (c.view == View::WeekdayAndTime ? "_weekday_time" : "_month_wheel");
    }
};

std::string caseName(const CultureCase& c) {
    return std::string(c.culture) + (c.view == View::WeekdayAndTime ? "_weekday_time" : "_month_wheel");
}

class PreviewCultures : public PreviewStage, public ::testing::WithParamInterface<CultureCase> {
protected:
    void SetUp() override {
        gpu = engine::GpuContext::createHeadless(kWidth, kHeight);
        ASSERT_TRUE(gpu) << "no headless GPU context";
        PreviewStage::SetUp();
        setenv("LC_ALL", (std::string(GetParam().culture) + ".UTF-8").c_str(), 1);
        engine::Screen::size(kWidth, kHeight);
        engine::Input::deviceOrientation(engine::DeviceOrientation::Portrait);
        auto scene = engine::Templates::load("Scenes/init");
        for (const auto& child : (*scene)["objects"][0]["children"])
            if (child.value("name", "") == "UI Camera") engine::Templates::build(child);
    }

    // The labels of the preview's date and time that show text, by name.
    std::vector<std::pair<std::string, engine::TextLabel*>> dateLabels() const {
        std::vector<std::pair<std::string, engine::TextLabel*>> out;
        std::vector<std::string> names = {"DayTimeText"};
        for (const char* wheel : {"MonthText", "DayText", "YearText"})
            for (int k = 0; k < 5; ++k) names.push_back(wheel + std::to_string(k));
        for (const std::string& name : names) {
            engine::SceneObject* o = anyObject(name);
            auto* label = o ? o->getComponent<engine::TextLabel>() : nullptr;
            if (label && !label->text().empty()) out.emplace_back(name, label);
        }
        return out;
    }

    static constexpr int kWidth = 540, kHeight = 960;
    std::unique_ptr<engine::GpuContext> gpu;
};

class PreviewArabic : public PreviewStage {};

}  // namespace

TEST_P(PreviewCultures, TheDateAndTimeHaveAGlyphForEveryCharacter) {
    const CultureCase& c = GetParam();
    if (c.view == View::WeekdayAndTime) {
        addPhoto(kTaken, "", "Rochester, New York", 43.1566f, -77.6088f, "coffee.png");
    } else {
        addPhoto(kTaken, "2026-12-26T09:41:00", "Rochester, New York", 43.1566f, -77.6088f, "chelsea.png");
    }
    openPreview(kTaken);
    if (c.view == View::MonthWheel) {
        const glm::vec2 at = centreOf("MonthText2");
        down(at);
        move(at + glm::vec2(0, -20));
        move(at + glm::vec2(0, -30));
    }
    runFrames(30);

    const auto labels = dateLabels();
    ASSERT_GE(labels.size(), 4u) << "the time and the wheels' centres at least";
    for (const auto& [name, label] : labels)
        EXPECT_EQ(label->missingGlyphs(), 0) << name << " shows \"" << label->text() << "\" with missing glyphs";
    if (c.view == View::MonthWheel) {
        EXPECT_EQ(text("MonthText2"), QZ::Culture::monthName(12));
        EXPECT_EQ(text("YearText2"), "2026");
    }

    if (const char* folder = std::getenv("ORMALINE_CULTURE_SHOTS"); folder && *folder) {
        std::filesystem::create_directories(folder);
        auto frame = testing_support::readScreen(kWidth, kHeight);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(engine::saveImageFile(*frame, std::string(folder) + "/" + caseName(c) + ".png"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cultures, PreviewCultures,
                         ::testing::Values(CultureCase{"en_US", View::WeekdayAndTime}, CultureCase{"en_US", View::MonthWheel},
                                           CultureCase{"de_DE", View::WeekdayAndTime}, CultureCase{"de_DE", View::MonthWheel},
                                           CultureCase{"ja_JP", View::WeekdayAndTime}, CultureCase{"ja_JP", View::MonthWheel},
                                           CultureCase{"th_TH", View::WeekdayAndTime}, CultureCase{"th_TH", View::MonthWheel},
                                           CultureCase{"hi_IN", View::WeekdayAndTime}, CultureCase{"hi_IN", View::MonthWheel},
                                           CultureCase{"ar_EG", View::WeekdayAndTime}, CultureCase{"ar_EG", View::MonthWheel}),
                         [](const auto& info) { return caseName(info.param); });

// The weekday of 4 May 2019 in Arabic, as the preview shows it: its letters take their joined
// forms (only the alef, which joins nothing before it, stays as it stands alone), and the first
// letter is drawn rightmost.
TEST_F(PreviewArabic, TheWeekdayIsJoinedAndReadsRightToLeft) {
    setenv("LC_ALL", "ar_EG.UTF-8", 1);
    addPhoto(kTaken, "", "Rochester, New York", 43.1566f, -77.6088f, "coffee.png");
    openPreview(kTaken);
    const std::string shown = text("DayTimeText");
    const std::string weekday = shown.substr(0, shown.find_first_of(" \n"));
    ASSERT_EQ(weekday, "\u0627\u0644\u0633\u0628\u062A") << "Saturday, as ICU writes it in Arabic";

    engine::Font* font = engine::Font::get(engine::FontStyle::Normal);
    ASSERT_TRUE(font);
    const engine::TextLayout word = engine::layoutText(*font, weekday, 40, 0, 1);
    ASSERT_EQ(word.glyphs.size(), 5u);
    EXPECT_EQ(word.missingGlyphs, 0);
    const std::u32string letters = engine::decodeUtf8(weekday);
    int standingAlone = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        // The letter alone, in UTF-8 (two bytes for each of these).
        const std::string letter = {static_cast<char>(0xC0 | (letters[i] >> 6)),
                                    static_cast<char>(0x80 | (letters[i] & 0x3F))};
        const engine::TextLayout alone = engine::layoutText(*font, letter, 40, 0, 1);
        ASSERT_EQ(alone.glyphs.size(), 1u);
        // Glyphs come left to right: the first letter is the last glyph.
        const uint32_t drawn = word.glyphs[word.glyphs.size() - 1 - i].index;
        if (drawn == alone.glyphs[0].index) ++standingAlone;
        if (i == 0) {
            EXPECT_EQ(drawn, alone.glyphs[0].index) << "the alef, rightmost";
        }
    }
    EXPECT_EQ(standingAlone, 1) << "every letter but the alef joined to its neighbours";
    for (size_t i = 1; i < word.glyphs.size(); ++i) EXPECT_GT(word.glyphs[i].x, word.glyphs[i - 1].x);
}
