// The scenario reader on its own: text in, steps or a refusal naming the step out. It lives in
// the executable, so its one source file is compiled into this program too.
#include <gtest/gtest.h>

#include "host/ScenarioReader.cpp"  // NOLINT: the reader has no library of its own

namespace {

using host::Condition;
using host::readScenario;
using host::Step;

// Unwraps a read that should hold exactly one step. It returns a value, so it cannot use
// ASSERT_TRUE, which needs a void function; the early return keeps a refused read from being
// dereferenced. The Step is copied out because callers pass a temporary that is gone by their next
// line.
Step only(const host::ScenarioRead& read) {
    EXPECT_TRUE(read.scenario) << read.error;
    if (!read.scenario || read.scenario->steps.size() != 1) return {};
    return read.scenario->steps[0];
}

// Wraps the text of one step in the smallest complete document: {"wait": 1} becomes {"steps":
// [{"wait": 1}]}.
host::ScenarioRead one(const std::string& step) { return readScenario("{\"steps\": [" + step + "]}"); }

TEST(ScenarioReader, ReadsEveryKindOfStep) {
    // The fractions compared exactly here, such as 1.5 and 20.5, have exact binary forms, so
    // EXPECT_EQ is enough for them. A value like 0.1 would need a tolerance or a matching float
    // literal.
    EXPECT_EQ(only(one(R"({"wait": 1.5})")).seconds, 1.5f);
    {
        const Step s = only(one(R"({"until": {"screen": "Screens/ScreenIntro"}, "timeout": 9})"));
        EXPECT_EQ(s.kind, Step::Kind::Until);
        EXPECT_EQ(s.condition.kind, Condition::Kind::Screen);
        EXPECT_EQ(s.condition.text, "Screens/ScreenIntro");
        // The timeout lands in the same field as the length of a wait and the duration of a drag.
        EXPECT_EQ(s.seconds, 9.0f);
    }
    {
        const Step s = only(one(R"({"tap": "ButtonAccept"})"));
        EXPECT_EQ(s.tapTarget, Step::TapTarget::Name);
        EXPECT_EQ(s.text, "ButtonAccept");
    }
    {
        // The leading @ chooses an operation over an object name and is stripped from the stored
        // text.
        const Step s = only(one(R"({"tap": "@acceptAgreement"})"));
        EXPECT_EQ(s.tapTarget, Step::TapTarget::Operation);
        EXPECT_EQ(s.text, "acceptAgreement");
    }
    {
        const Step s = only(one(R"({"tap": [10, 20.5]})"));
        EXPECT_EQ(s.tapTarget, Step::TapTarget::Point);
        // A tap on a point keeps it in from; there is no separate field for it.
        EXPECT_EQ(s.from, glm::vec2(10, 20.5f));
    }
    {
        const Step s = only(one(R"({"drag": {"from": [1, 2], "to": [3, 4], "seconds": 2}})"));
        EXPECT_EQ(s.kind, Step::Kind::Drag);
        EXPECT_EQ(s.to, glm::vec2(3, 4));
        EXPECT_EQ(s.seconds, 2.0f);
    }
    {
        const Step s = only(one(R"({"drag": {"from": "DayCollider", "by": [0, 100]}})"));
        EXPECT_EQ(s.fromName, "DayCollider");
        // With "by", the field to holds an offset from the start and not a screen point, so code
        // using it must look at relative first.
        EXPECT_TRUE(s.relative);
        EXPECT_EQ(s.to, glm::vec2(0, 100));
    }
    {
        // Inside a pinch, "from" and "to" are plain numbers, the spans between the fingers,
        // whereas in a drag they are places.
        const Step s = only(one(R"({"pinch": {"at": [100, 200], "from": 50, "to": 300}})"));
        EXPECT_EQ(s.kind, Step::Kind::Pinch);
        EXPECT_EQ(s.fromSpan, 50.0f);
        EXPECT_EQ(s.toSpan, 300.0f);
    }
    {
        const Step s = only(one(R"({"touches": [{"finger": 1, "phase": "moved", "at": [5, 6]}]})"));
        // Has to stop the test on failure, since the next lines index the first touch.
        ASSERT_EQ(s.touches.size(), 1u);
        EXPECT_EQ(s.touches[0].finger, 1);
        EXPECT_EQ(s.touches[0].phase, host::TouchEvent::Phase::Moved);
    }
    {
        const Step s = only(one(R"({"pose": {"position": [1, 2, 3], "euler": [0, 90, 0]}})"));
        EXPECT_EQ(s.position, glm::vec3(1, 2, 3));
        EXPECT_EQ(s.euler, glm::vec3(0, 90, 0));
    }
    {
        const Step s = only(one(R"({"fix": {"lat": 48.5, "lon": -2.25, "accuracy": 3}})"));
        EXPECT_DOUBLE_EQ(s.latitude, 48.5);
        EXPECT_DOUBLE_EQ(s.longitude, -2.25);
        EXPECT_EQ(s.accuracy, 3.0f);
    }
    // An empty name is a valid pick, not a missing value.
    EXPECT_EQ(only(one(R"({"pick": ""})")).kind, Step::Kind::Pick);
    // The value itself is carried in on, so false is a real setting here, unlike "back", which is
    // refused when false.
    EXPECT_EQ(only(one(R"({"locationEnabled": false})")).on, false);
    EXPECT_EQ(only(one(R"({"background": true})")).on, true);
    EXPECT_EQ(only(one(R"({"orientation": "landscape-right"})")).text, "landscape-right");
    EXPECT_EQ(only(one(R"({"restart": true})")).kind, Step::Kind::Restart);
    EXPECT_EQ(only(one(R"({"screenshot": "a.png"})")).text, "a.png");
}

TEST(ScenarioReader, ReadsEveryCondition) {
    struct Case {
        const char* text;
        Condition::Kind kind;
    };
    // A count of zero is valid, as "shown" has it, while the refusal cases below turn away -1.
    const Case cases[] = {
        {R"({"screen": "Screens/ScreenGameplay"})", Condition::Kind::Screen},
        {R"({"active": "TrayEULA"})", Condition::Kind::Active},
        {R"({"inactive": "TrayEULA"})", Condition::Kind::Inactive},
        {R"({"photos": 2})", Condition::Kind::Photos},
        {R"({"shown": 0})", Condition::Kind::Shown},
        {R"({"pins": 3})", Condition::Kind::Pins},
        {R"({"photoAt": {"index": 0, "within": 0.01}})", Condition::Kind::PhotoAt},
        {R"({"record": {"index": 1, "starred": true, "date": "2024-05"}})", Condition::Kind::Record},
        {R"({"log": "FLOW INTRO_CLOSE"})", Condition::Kind::Log},
        {R"({"file": "Ormaline/*.jpg"})", Condition::Kind::File},
        {R"({"near": {"object": "Main Camera", "position": [0, 0, 0], "within": 1}})", Condition::Kind::Near},
    };
    for (const Case& c : cases) {
        // Builds, for example, {"expect": {"photos": 2}} and checks only which kind was chosen,
        // not the values read with it.
        const Step s = only(one(std::string(R"({"expect": )") + c.text + "}"));
        EXPECT_EQ(s.condition.kind, c.kind) << c.text;
    }
}

TEST(ScenarioReader, TakesTopLevelSettingsAsFlagValues) {
    // An empty step list is accepted; only a document without "steps" is refused.
    const auto read = readScenario(R"({"screen": "300x400", "frames": 20, "realtime": true, "steps": []})");
    ASSERT_TRUE(read.scenario) << read.error;
    using Setting = std::pair<std::string, std::string>;
    // The settings come out in key order, not file order: "screen" is written first but listed
    // last. Each value is text as a flag would take it, so 20 becomes "20" and true becomes
    // "true", and "steps" is not among them.
    const std::vector<Setting> expected = {{"frames", "20"}, {"realtime", "true"}, {"screen", "300x400"}};
    EXPECT_EQ(read.scenario->settings, expected);
}

struct Refusal {
    const char* text;
    // Steps count from 1; -1 means the refusal concerns the document or a top-level setting and no
    // single step.
    int stepIndex;
    // Only a part of the message, matched anywhere in it, so the wording around it may change
    // freely.
    const char* reason;
};

// GoogleTest finds this by its name and argument types and prints the scenario text for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.text; }

class ScenarioRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ScenarioRefusal, NamesTheStepAndTheReason) {
    const auto read = readScenario(GetParam().text);
    EXPECT_FALSE(read.scenario);
    EXPECT_EQ(read.stepIndex, GetParam().stepIndex);
    EXPECT_NE(read.error.find(GetParam().reason), std::string::npos) << read.error;
}

// The two-step cases prove that the index follows the faulty step: in the "wiat" case the valid
// wait is step 1 and the refusal names 2. After "quit" the blame falls on the step that follows,
// not on the quit itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioRefusal,
    ::testing::Values(
        Refusal{"", -1, "not valid JSON"}, Refusal{"[]", -1, "JSON object"}, Refusal{"{}", -1, "needs \"steps\""},
        Refusal{R"({"screen": 1.5, "steps": []})", -1, "the setting \"screen\""},
        Refusal{R"({"steps": [{"wait": 1}, {"wiat": 1}]})", 2, "unknown step \"wiat\""},
        Refusal{R"({"steps": [{"wait": -1}]})", 1, "out of range"},
        Refusal{R"({"steps": [{"wait": "1"}]})", 1, "wants a number"},
        Refusal{R"({"steps": [{"wait": 1, "tap": "X"}]})", 1, "one field"},
        Refusal{R"({"steps": [{"until": {"photos": 1}, "timeout": 1, "extra": 2}]})", 1, "unexpected field \"extra\""},
        Refusal{R"({"steps": [{"expect": {"photos": 1, "shown": 1}}]})", 1, "one of screen"},
        Refusal{R"({"steps": [{"expect": {"photos": -1}}]})", 1, "out of range"},
        Refusal{R"({"steps": [{"expect": {"file": "/etc/*"}}]})", 1, "inside the gallery"},
        Refusal{R"({"steps": [{"expect": {"record": {"index": 0}}}]})", 1, "at least one of starred"},
        Refusal{R"({"steps": [{"expect": {"record": {"index": 0, "position": [0, 0, 0]}}}]})", 1, "go together"},
        Refusal{R"({"steps": [{"expect": {"record": {"index": 0, "stars": 1}}}]})", 1, "unknown field \"stars\""},
        Refusal{R"({"steps": [{"expect": {"file": "../*"}}]})", 1, "inside the gallery"},
        Refusal{R"({"steps": [{"tap": "@"}]})", 1, "names no operation"},
        Refusal{R"({"steps": [{"tap": [1]}]})", 1, "[X, Y]"},
        Refusal{R"({"steps": [{"drag": {"from": [1, 2]}}]})", 1, "either \"to\""},
        Refusal{R"({"steps": [{"drag": {"from": [1, 2], "to": [3, 4], "by": [1, 1]}}]})", 1, "either \"to\""},
        Refusal{R"({"steps": [{"touches": [{"finger": 0, "phase": "up", "at": [0, 0]}]}]})", 1, "began, moved"},
        Refusal{R"({"steps": [{"orientation": "upside-down"}]})", 1, "portrait, landscape-left"},
        Refusal{R"({"steps": [{"fix": {"lat": 91, "lon": 0}}]})", 1, "fix.lat"},
        Refusal{R"({"steps": [{"back": false}]})", 1, "only ever true"},
        Refusal{R"({"steps": [{"screenshot": "shots/a.png"}]})", 1, "no folder"},
        Refusal{R"({"steps": [{"screenshot": "a.jpg"}]})", 1, "ending in .png"},
        Refusal{R"({"steps": [{"quit": true}, {"wait": 1}]})", 2, "no step may follow"},
        Refusal{R"({"steps": [7]})", 1, "a step is an object"}));

TEST(ScenarioReader, NothingItIsFedEscapesAsAnException) {
    // Truncations and byte flips of a good file: each is read or refused, never thrown.
    const std::string good =
        R"({"screen": "300x400", "steps": [{"until": {"near": {"object": "A", "position": [1, 2, 3], "within": 1}}, "timeout": 2},
            {"touches": [{"finger": 0, "phase": "began", "at": [1, 2]}]}, {"pinch": {"at": [1, 2], "from": 3, "to": 4}}]})";
    // The unchanged text must read first; otherwise the damaged copies might all stop at the same
    // early refusal and exercise little of the reader.
    ASSERT_TRUE(readScenario(good).scenario);
    // Each position gives two inputs: the text before it, which is empty at 0, and the whole text
    // with that one byte changed.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_NO_THROW(readScenario(good.substr(0, cut)));
        std::string flipped = good;
        // XOR with a value other than zero changes the byte at every position: '{' (0x7B) becomes
        // '!' (0x21), and '[' (0x5B) becomes the control character 0x01.
        flipped[cut] = static_cast<char>(flipped[cut] ^ 0x5A);
        EXPECT_NO_THROW(readScenario(flipped));
    }
}

}  // namespace

// Nesting far past anything a scenario needs is refused before the JSON library sees it: its
// parser and writer recurse, and a file 70,000 levels deep used to end the run on a stack overflow.
TEST(ScenarioReader, RefusesNestingDeeperThanAnyStepNeeds) {
    const std::string deep(70000, '[');
    const std::string closed = deep + std::string(70000, ']');
    std::string objects;
    // Every round opens one more object under the key "a", so the third case needs 70,000 closing
    // braces after its innermost 1.
    for (int i = 0; i < 70000; ++i) objects += "{\"a\":";
    // The unclosed case must get the depth message too, not the one for invalid JSON, which holds
    // only if depth is checked before parsing.
    const std::string cases[] = {
        "{\"steps\": [{\"tap\": " + closed + "}]}",  // inside a step, written into the refusal
        "{\"steps\": [{\"tap\": " + deep + "}]}",    // never closed
        "{\"album\": " + objects + "1" + std::string(70000, '}') + ", \"steps\": []}",  // a setting
        "{\"steps\": [" + std::string(65, '[') + std::string(65, ']') + "]}",           // just past the limit
    };
    for (const std::string& text : cases) {
        const auto read = readScenario(text);
        EXPECT_FALSE(read.scenario);
        // Even brackets inside a step are refused for the document as a whole, because no step has
        // been read when the depth is counted.
        EXPECT_EQ(read.stepIndex, -1);
        EXPECT_NE(read.error.find("more than 64 levels deep"), std::string::npos) << read.error;
    }
}

TEST(ScenarioReader, CountsOnlyTheBracketsOutsideStrings) {
    // A hundred is past the limit of 64, so counting the brackets of even one string would refuse
    // the document.
    const std::string brackets(100, '[');
    // The escapes are there to mislead a simple scan: one that took \" for the end of the string
    // would count the brackets after it. In the album, an escaped backslash stands before them as
    // well.
    const auto read =
        readScenario(R"({"album": "a\"\\)" + brackets + R"(", "steps": [{"tap": "Ok\")" + brackets + R"("}]})");
    ASSERT_TRUE(read.scenario) << read.error;
    // The parsed value has its escapes resolved: a, a quote, one backslash, then all hundred
    // brackets.
    EXPECT_EQ(read.scenario->settings.at(0).second, "a\"\\" + brackets);
}

TEST(ScenarioReader, ReadsNestingUpToTheLimitAsUsual) {
    // 64 levels: the document, its steps and 62 arrays, which the step reader refuses for itself.
    const auto read = readScenario("{\"steps\": [" + std::string(62, '[') + std::string(62, ']') + "]}");
    // Index 1 instead of -1 shows that the text passed the depth check and was refused by the step
    // reader.
    EXPECT_EQ(read.stepIndex, 1);
    EXPECT_NE(read.error.find("a step is an object"), std::string::npos) << read.error;
}
