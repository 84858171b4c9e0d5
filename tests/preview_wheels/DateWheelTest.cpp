// The date wheels of a photo imported from the gallery: dragging a wheel steps its value (down
// for later values, up for earlier ones, never past the ends of its range), a release files the
// photo under the new date (the time of day kept) and the preview follows the photo to its new
// place in date order. A photo from the AR view shows its date on inert wheels.
#include <gtest/gtest.h>

#include "engine/ui/HorizontalLayout.h"
#include "photos/SortableDateTime.h"
#include "preview_support/PreviewStage.h"
#include "qz/utils/Calendar.h"
#include "qz/utils/HelperFunctions.h"

using namespace preview_testing;

namespace {

// These are name prefixes: a digit from 0 to 4 added to one names a label of that wheel, and 2 is
// the centre, which holds the chosen value.
const char* const MONTH = "MonthText";
const char* const DAY = "DayText";
const char* const YEAR = "YearText";

// Every import here is saved under the one uid kTaken, so a test that opens several clears
// PlayerData::photos before each. Expected texts such as "September" and "15," rely on the US
// English locale that PreviewStage::SetUp sets.
class Wheels : public PreviewStage {
protected:
    // An import filed under pDate, opened in the preview.
    void openImport(const std::string& pDate) {
        // A non-empty custom date is what makes the photo an import; its uid stays the 2019 one
        // whatever pDate says.
        addPhoto(kTaken, pDate);
        openPreview(kTaken);
        // A failed ASSERT leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(preview->canChangeDate());
    }
    static std::string centre(const char* wheel) { return std::string(wheel) + "2"; }
    // Puts a finger on the wheel and moves it by dy in steps of 20 px; released unless told not to.
    void dragWheel(const char* wheel, float dy, bool release = true) {
        // Read once, before the touch, because the centre label moves with the finger and would
        // shift the path if it were measured again.
        const glm::vec2 at = centreOf(centre(wheel).c_str());
        down(at);
        // The division truncates: -80 gives four moves of 20 px, while anything shorter than 20 px
        // gives none, so only the touch down is sent, and the release if asked for.
        const int steps = static_cast<int>(std::abs(dy) / 20);
        for (int i = 1; i <= steps; ++i)
            move(at + glm::vec2(0, dy * static_cast<float>(i) / static_cast<float>(steps)));
        // The finger lifts where the last move left it, so the release itself adds no travel.
        if (release) up(at + glm::vec2(0, dy));
    }
    // n steps later (n > 0, a drag downwards) or earlier (n < 0, upwards).
    void stepWheel(const char* wheel, int n) { dragWheel(wheel, -80.0f * static_cast<float>(n)); }
    // Looks the record up afresh on each call, as a release may reorder the list; the photo must
    // still be in it.
    std::string stored() const { return PlayerData::GetPhotoData(kTaken)->customDate; }
    // The offset from the resting place: 0 at rest, negative when pulled down, since screen y
    // grows upwards here.
    float centreY(const char* wheel) const { return anyObject(centre(wheel))->transform().localPosition().y; }
    std::vector<std::string> labels(const char* wheel) const {
        std::vector<std::string> out;
        // Goes through text(), which also finds hidden labels, so the side values can be read
        // while no wheel is being dragged.
        for (int k = 0; k < 5; ++k) out.push_back(text((std::string(wheel) + std::to_string(k)).c_str()));
        return out;
    }
    // The year wheel ends at the current year, so tests at that end must take it from the clock
    // instead of a fixed number.
    static int thisYear() { return QZ::Calendar::year(QZ::HelperFunctions::localNow()); }
};

}  // namespace

TEST_F(Wheels, DraggingDownBringsLaterValuesAndUpEarlierOnesAndAReleaseStoresThem) {
    struct Case {
        const char* name;
        const char* wheel;
        int steps;
        std::string date;
        std::vector<std::string> centres;  // month, day, year after the release
    };
    // Each case starts from 14 September 2018. Two months later, for example, is a drag of -160
    // px, from September to November, with the day, the year and the time 17:03:09 untouched.
    const Case cases[] = {
        {"a day later", DAY, 1, "2018-09-15T17:03:09", {"September", "15,", "2018"}},
        {"three days earlier", DAY, -3, "2018-09-11T17:03:09", {"September", "11,", "2018"}},
        {"two months later", MONTH, 2, "2018-11-14T17:03:09", {"November", "14,", "2018"}},
        {"a month earlier", MONTH, -1, "2018-08-14T17:03:09", {"August", "14,", "2018"}},
        {"two years earlier", YEAR, -2, "2016-09-14T17:03:09", {"September", "14,", "2016"}},
        {"a year later", YEAR, 1, "2019-09-14T17:03:09", {"September", "14,", "2019"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        openImport("2018-09-14T17:03:09");
        stepWheel(c.wheel, c.steps);
        EXPECT_FALSE(preview->isDraggingWheel());
        EXPECT_EQ(stored(), c.date);
        // The preview keeps its own copy of the date beside the record's, and both have to agree
        // after the release.
        EXPECT_EQ(photos::toSortableDateTime(preview->customDate()), c.date);
        EXPECT_EQ((std::vector<std::string>{text("MonthText2"), text("DayText2"), text("YearText2")}), c.centres);
        EXPECT_FLOAT_EQ(centreY(c.wheel), 0);
        // The import is the only photo in the list, so sorting it by date leaves it at index 0.
        EXPECT_EQ(preview->photoIndex(), 0);
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Wheels, ADayTooLateForTheNewMonthOrYearBecomesItsLastDay) {
    struct Case {
        const char* name;
        std::string from;
        const char* wheel;
        int steps;
        std::string to;
        std::string dayShown;
    };
    // The day is cut to the length of the month finally chosen. The last case passes 2017, 2018
    // and 2019, none of which has a 29 February, and must still end on the 29th in 2020: a cut
    // made on the way may not stick.
    const Case cases[] = {
        {"31 January to February", "2019-01-31T08:30:15", MONTH, 1, "2019-02-28T08:30:15", "28,"},
        {"31 January to February in a leap year", "2016-01-31T08:30:15", MONTH, 1, "2016-02-29T08:30:15", "29,"},
        {"31 March to April", "2019-03-31T23:59:59", MONTH, 1, "2019-04-30T23:59:59", "30,"},
        {"29 February 2016 to 2017", "2016-02-29T12:00:00", YEAR, 1, "2017-02-28T12:00:00", "28,"},
        {"29 February 2016 to 2020", "2016-02-29T12:00:00", YEAR, 4, "2020-02-29T12:00:00", "29,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        openImport(c.from);
        stepWheel(c.wheel, c.steps);
        EXPECT_EQ(stored(), c.to);
        EXPECT_EQ(text("DayText2"), c.dayShown);
        // std::stoi stops at the comma, so "28," is compared as 28.
        EXPECT_EQ(preview->dayValue(), std::stoi(c.dayShown));
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Wheels, TheWheelsStopAtTheEndsOfTheirRangesAndDoNotWrapRound) {
    // Despite the name, this is the current year: the last one the wheel offers.
    const std::string lastYear = std::to_string(thisYear());
    struct Case {
        const char* name;
        std::string from;
        const char* wheel;
        int steps;
    };
    // Each start date is already at an end of its range, so no step can be taken. The sign of
    // steps picks the end: positive pulls towards later values, negative towards earlier ones.
    const Case cases[] = {
        {"December is the last month", "2018-12-10T09:00:00", MONTH, 2},
        {"January is the first month", "2018-01-10T09:00:00", MONTH, -2},
        {"the 31st is the last day of January", "2018-01-31T09:00:00", DAY, 2},
        {"the 1st is the first day", "2018-01-01T09:00:00", DAY, -1},
        {"the 28th is the last day of February 2019", "2019-02-28T09:00:00", DAY, 1},
        {"this year is the latest", lastYear + "-01-10T09:00:00", YEAR, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData::photos.clear();
        openImport(c.from);
        // The finger stays down because a release would put the centre label back to 0 before its
        // pulled position could be checked.
        dragWheel(c.wheel, -80.0f * static_cast<float>(c.steps), false);
        // Pulled as far as a step, but no further and no step.
        EXPECT_FLOAT_EQ(centreY(c.wheel), c.steps > 0 ? -80 : 80);
        // The label stands 80 px from rest even where the finger went 160, so in those cases the
        // lift comes 80 px short of the last move. It is still a full pull against the end, and no
        // step may result.
        const glm::vec2 at = centreOf(centre(c.wheel).c_str());
        up(at);
        EXPECT_FLOAT_EQ(centreY(c.wheel), 0) << "snaps back";
        EXPECT_EQ(stored(), c.from) << "the same date, stored again";
        ScreenManager::closeAllScreens();
        runFrame();
    }
}

TEST_F(Wheels, LabelsBeyondTheRangeAreEmpty) {
    openImport("2018-01-01T09:00:00");
    // Label k shows the value + (2 - k): the later values above, the earlier below.
    EXPECT_EQ(labels(DAY), (std::vector<std::string>{"03,", "02,", "01,", "", ""}));
    // January is value 1, so labels 3 and 4 would be months 0 and -1 and stay empty.
    EXPECT_EQ(labels(MONTH), (std::vector<std::string>{"March", "February", "January", "", ""}));
    EXPECT_EQ(labels(YEAR), (std::vector<std::string>{"2020", "2019", "2018", "2017", "2016"}));
    // From the 1st, 29 steps lead to the 30th. Label 0 would then be the 32nd and is empty, while
    // label 1 still shows the 31st.
    stepWheel(DAY, 29);
    EXPECT_EQ(stored(), "2018-01-30T09:00:00");
    EXPECT_EQ(labels(DAY), (std::vector<std::string>{"", "31,", "30,", "29,", "28,"}));
    ScreenManager::closeAllScreens();
    runFrame();

    PlayerData::photos.clear();
    const int now = thisYear();
    // December of the current year puts two wheels at their upper end at once, so labels 0 and 1
    // of both are empty.
    openImport(std::to_string(now) + "-12-15T09:00:00");
    EXPECT_EQ(labels(YEAR), (std::vector<std::string>{"", "", std::to_string(now), std::to_string(now - 1),
                                                      std::to_string(now - 2)}));
    EXPECT_EQ(labels(MONTH), (std::vector<std::string>{"", "", "December", "November", "October"}));
}

TEST_F(Wheels, OnlyTheDraggedWheelShowsItsNeighbourValues) {
    openImport("2018-06-15T09:00:00");
    // shown() finds only active objects, unlike text() and anyObject(), so it tells a hidden label
    // from an empty one.
    for (const char* hidden : {"DayText1", "MonthText1", "YearText3"}) EXPECT_FALSE(shown(hidden)) << hidden;
    // One move of 20 px is a quarter of a step: the wheel is held and its neighbours appear, but
    // the year does not change.
    dragWheel(YEAR, -20, false);
    EXPECT_TRUE(preview->isDraggingWheel());
    // A touch belongs either to a wheel or to the photo row, never to both.
    EXPECT_FALSE(preview->isDragging());
    for (const char* side : {"YearText0", "YearText1", "YearText3", "YearText4"}) EXPECT_TRUE(shown(side)) << side;
    for (const char* hidden : {"DayText1", "MonthText3"}) EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_FLOAT_EQ(centreY(YEAR), -20) << "the centre follows the finger";
    EXPECT_FLOAT_EQ(anyObject("DateText")->getComponent<engine::UiRect>()->sizeDelta().y, 240);
    up(centreOf("YearText2"));
    for (const char* hidden : {"YearText0", "YearText1", "YearText3", "YearText4"})
        EXPECT_FALSE(shown(hidden)) << hidden;
}

TEST_F(Wheels, AMonthDragHoldsTheRowStillAndLaysItOutAgainAfter) {
    openImport("2018-06-15T09:00:00");
    auto* layout = anyObject("DateText")->getComponent<engine::HorizontalLayout>();
    // At 10 px dragWheel sends no move, so the touch down alone must switch the layout off and put
    // the three centre labels at their fixed places.
    dragWheel(MONTH, -10, false);
    EXPECT_FALSE(layout->enabled());
    EXPECT_FLOAT_EQ(anyObject("DayText2")->transform().localPosition().x, 70);
    EXPECT_FLOAT_EQ(anyObject("MonthText2")->transform().localPosition().x, -195);
    EXPECT_FLOAT_EQ(anyObject("YearText2")->transform().localPosition().x, 220);
    up(centreOf("MonthText2"));
    EXPECT_TRUE(layout->enabled());
    // The layout is switched on at the release, but positions are read only after a further frame
    // has given it the chance to run.
    runFrame();
    // Laid out again: the month first, then the day, then the year.
    EXPECT_LT(anyObject("MonthText2")->transform().localPosition().x,
              anyObject("DayText2")->transform().localPosition().x);
    EXPECT_LT(anyObject("DayText2")->transform().localPosition().x,
              anyObject("YearText2")->transform().localPosition().x);
}

TEST_F(Wheels, AReleaseAlwaysCommitsAndTheCommitFollowsThePhotoToItsPlaceInDateOrder) {
    // The import was re-dated into the future before the later photos were taken, so the list
    // is out of date order until the next re-dating.
    addPhoto(uid(0));
    // Its place in the order comes from the custom date, 10:30, and not from its 2019 uid, which
    // would put it first.
    addPhoto(kTaken, "2020-06-15T10:30:00", "Imported");
    addPhoto(uid(10));
    addPhoto(uid(20));
    openPreview(kTaken);
    ASSERT_EQ(preview->photoIndex(), 1);
    const glm::vec2 at = centreOf("DayText2");
    down(at);
    // Even a touch without movement commits, and the commit sorts the list: the import moves from
    // index 1 to 3 and the preview's index goes with it.
    up(at);  // no change at all
    EXPECT_EQ(stored(), "2020-06-15T10:30:00");
    EXPECT_EQ(preview->photoIndex(), 3) << "sorted: 10:00, 10:10, 10:20, then 10:30";
    EXPECT_EQ(PlayerData::photos[3]->uid.str(), kTaken);
    // The neighbour images are checked only once any running animation or slide has ended.
    settle();
    EXPECT_TRUE(showsPhoto("LastImage", uid(20)));
    EXPECT_FALSE(shown("NextImage"));

    // A day earlier puts it first; the neighbours follow, and browsing walks the new order.
    stepWheel(DAY, -1);
    EXPECT_EQ(stored(), "2020-06-14T10:30:00");
    EXPECT_EQ(preview->photoIndex(), 0);
    settle();
    EXPECT_FALSE(shown("LastImage"));
    EXPECT_TRUE(showsPhoto("NextImage", uid(0)));
    // A drag of -500 px is well past a quarter of the width, so the row moves on to index 1, the
    // photo that now follows the import.
    drag({800, 1100}, {300, 1100});
    settle();
    EXPECT_EQ(preview->photoIndex(), 1);
    EXPECT_TRUE(showsPhoto("PreviewImage", uid(0)));
    EXPECT_TRUE(showsPhoto("LastImage", kTaken));

    // Saved with the new order.
    PlayerData::Load();
    EXPECT_EQ(PlayerData::photos[0]->uid.str(), kTaken);
    EXPECT_EQ(PlayerData::photos[0]->customDate.str(), "2020-06-14T10:30:00");
}

TEST_F(Wheels, ACancelledWheelDragEndsAsAReleaseWould) {
    openImport("2018-06-15T09:00:00");
    // Two steps of 80 px, June to August, with the finger still down.
    dragWheel(MONTH, -160, false);
    EXPECT_EQ(text("MonthText2"), "August");
    // Unlike a cancelled drag of the photo row, which springs back to where it began, a cancelled
    // wheel drag keeps its steps and stores them.
    cancel();
    EXPECT_FALSE(preview->isDraggingWheel());
    EXPECT_EQ(stored(), "2018-08-15T09:00:00") << "what the wheels show is what is stored";
    EXPECT_FLOAT_EQ(centreY(MONTH), 0);
}

TEST_F(Wheels, ThePhotoOfTheARViewShowsItsDateButItsWheelsDoNotTurn) {
    // No custom date is given, so the wheels take their values from the uid, 4 May 2019, and
    // cannot be turned.
    addPhoto(kTaken);
    addPhoto(uid(0));
    openPreview(kTaken);
    EXPECT_FALSE(preview->canChangeDate());
    EXPECT_EQ(labels(DAY)[2], "04,");
    dragWheel(MONTH, -160, false);
    EXPECT_FALSE(preview->isDraggingWheel());
    EXPECT_TRUE(preview->isDragging()) << "the touch browses instead";
    EXPECT_EQ(text("MonthText2"), "May");
    // The month label has not moved, so this is the finger's last position. The touch went
    // straight down with no sideways travel, so the release does not browse to the other photo.
    up(centreOf("MonthText2") + glm::vec2(0, -160));
    settle();
    EXPECT_TRUE(PlayerData::GetPhotoData(kTaken)->customDate.empty());
}

TEST_F(Wheels, TheChangeDateTutorialIsDismissedByTheTouchThatTurnsAWheel) {
    // Set before the preview opens, because SetUp marks the tutorial as already seen.
    PlayerData::flagChangeDateTutorial = true;
    openImport("2018-06-15T09:00:00");
    ASSERT_TRUE(preview->isChangeDateTutorialShown());
    // One touch does both jobs: it dismisses the tutorial and turns the year from 2018 to 2017, so
    // no second drag is needed.
    stepWheel(YEAR, -1);
    EXPECT_FALSE(PlayerData::flagChangeDateTutorial);
    EXPECT_FALSE(preview->isChangeDateTutorialShown());
    EXPECT_EQ(stored(), "2017-06-15T09:00:00");
}

TEST_F(Wheels, OnASmallScreenAStepIsStillEightyCanvasUnitsOfFingerTravel) {
    engine::Screen::size(540, 960);
    openImport("2018-06-15T09:00:00");
    // dragWheel is called directly because stepWheel counts 80 px as one step, which holds only
    // where a pixel is one canvas unit.
    dragWheel(DAY, -80);  // 80 pixels: 160 units, two steps
    EXPECT_EQ(stored(), "2018-06-17T09:00:00");
}
