// Seeded streams, random sessions and weighted picks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "qz/random/Random.h"
#include "qz/random/RandomWeight.h"
#include "qz/random/SeededRandom.h"
#include "qz/utils/ManagedArray.h"

using QZ::Random;
using QZ::Utils::AnyRef;
using QZ::Utils::Random::RandomWeight;
using QZ::Utils::Random::SeededRandom;
using QZ::Utils::Random::WeightPair;

// Each row: the seed before the step, the raw 30-bit value and the seed after it, worked out by
// hand from seed × 16807 (low 32 bits, signed), truncating remainder by 2^31 − 1, zero → 1.
struct StreamStep {
    int32_t seedBefore;
    int32_t raw;
    int32_t seedAfter;
};

TEST(SeededRandom, StepsMatchTheHandComputedStream) {
    const std::array<StreamStep, 9> steps{{
        {1, 16807, 16807},
        {16807, 282475249, 282475249},
        // 282475249 × 16807 wraps to 1622647863; its low 30 bits are 548906039.
        {282475249, 548906039, 1622647863},
        // 1622647863 × 16807 wraps to −1199696159: the remainder keeps the sign, the seed goes
        // negative and the mask of the two's complement gives 947787489.
        {1622647863, 947787489, -1199696159},
        {-1199696159, 504368583, 1578110407},
        // 868985321 × 16807 wraps to exactly 2^31 − 1: remainder 0, value 0, seed 1.
        {868985321, 0, 1},
        // And to −(2^31 − 1) from the other side.
        {-868985321, 0, 1},
        // A stream made with seed 0 steps through 0 and then runs as seed 1.
        {0, 0, 1},
        // The largest 30-bit value.
        {1942727145, 1073741823, 1073741823},
    }};
    for (const StreamStep& s : steps) {
        // Each row starts a stream of its own, so a wrong step fails in its own row and does not
        // spill into the next.
        SeededRandom stream(s.seedBefore);
        // The draw comes before the seed check because it is what advances the seed. The value is
        // the new seed's low 30 bits: 1578110407 less 1073741824 gives 504368583, while 282475249
        // is below 2^30 and stays as it is.
        EXPECT_EQ(stream._randomInt(), s.raw) << "seed " << s.seedBefore;
        EXPECT_EQ(stream.seed(), s.seedAfter) << "seed " << s.seedBefore;
    }
}

TEST(SeededRandom, FloatsAreTheRawValueTimesTwoToTheMinus30KeptBelowOne) {
    SeededRandom stream;  // seed 1
    // Exact comparison works because 16807 fits a float's 24-bit significand and scaling by a
    // power of two adds no rounding.
    EXPECT_EQ(stream.random(), 16807.0f * 0x1.0p-30f);
    // 282475249 needs more than 24 bits, so the cast rounds it, to 282475264, before the scaling.
    // The expected value has to round at the same point to match bit for bit.
    EXPECT_EQ(stream.random(), static_cast<float>(282475249) * 0x1.0p-30f);
    // The third raw value is 548906039, and 548906039 / 1073741824 is about 0.5112.
    EXPECT_FLOAT_EQ(stream.random(), 0.5112085938f);

    // 2^30 − 1 rounds to 2^30 as a float, which would make exactly 1.
    SeededRandom top(1942727145);
    EXPECT_EQ(top.random(), SeededRandom::BELOW_ONE);
    EXPECT_LT(SeededRandom::BELOW_ONE, 1.0f);
    // BELOW_ONE is the float directly under 1, that is 1 − 2^-24, so capping there loses no
    // smaller result.
    EXPECT_EQ(std::nextafter(1.0f, 0.0f), SeededRandom::BELOW_ONE);
}

TEST(SeededRandom, ConstructorKeepsZeroButWritingTheSeedReplacesIt) {
    EXPECT_EQ(SeededRandom(0).seed(), 0);
    SeededRandom stream(5);
    // Unlike the constructor, the setter turns 0 into 1.
    stream.seed(0);
    EXPECT_EQ(stream.seed(), 1);
    // Negative seeds are kept, since the stream itself passes through negative values.
    stream.seed(-7);
    EXPECT_EQ(stream.seed(), -7);
}

TEST(RandomSessions, SeededSessionRepeatsItsSequenceAndSeedZeroActsAsOne) {
    Random::setSeed("s", 42);
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::randomDouble("s"));
    first.push_back(Random::randomInt(1, 9, "s"));
    first.push_back(Random::randomFloat(-2, 2, "s"));

    // Setting the same seed again restarts the session from its first value instead of continuing
    // where the draws above left it.
    Random::setSeed("s", 42);
    std::vector<double> again;
    for (int i = 0; i < 5; ++i) again.push_back(Random::randomDouble("s"));
    again.push_back(Random::randomInt(1, 9, "s"));
    again.push_back(Random::randomFloat(-2, 2, "s"));
    // Doubles, an integer and a float are drawn in the same order both times. They share one
    // stream, so a changed order or an extra draw would shift the values after it.
    EXPECT_EQ(first, again);

    SeededRandom reference(42);
    Random::setSeed("s", 42);
    // Compared exactly: a session's double is the stream's float widened, with no further
    // arithmetic that could change it.
    EXPECT_EQ(Random::randomDouble("s"), static_cast<double>(reference.random()));

    Random::setSeed("zero", 0);
    Random::setSeed("one", 1);
    // A bare stream with seed 0 would give 0 first, while seed 1 gives 16807 × 2^-30. Equal
    // sequences therefore show that the session replaced 0 before its first draw.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::randomDouble("zero"), Random::randomDouble("one"));
}

TEST(RandomSessions, DefaultSessionRefusesASeedAndUnknownSessionsFallBackWithALog) {
    auto log = engine::CaptureLogSink::attach();
    Random::setSeed("def", 7);
    EXPECT_TRUE(log->contains("[QZRandom](setSeed) Cannot set seed for default session."));
    // Still the shared generator: no stream of seed 7.
    SeededRandom seven(7);
    // Four draws from each side are compared as whole lists, so a single chance match would not
    // fail the test.
    std::vector<double> drawn, seeded;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(Random::randomDouble());
        seeded.push_back(seven.random());
    }
    EXPECT_NE(drawn, seeded);

    // The missing session is no error for the caller: a value in the usual range from 0 up to but
    // excluding 1 still comes back, with a log line.
    const double value = Random::randomDouble("nobody");
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1.0);
    EXPECT_TRUE(log->contains("[QZRandom](randomDouble) No seed set for session \"nobody\""));
}

TEST(RandomSessions, IntegersCoverTheWholeInclusiveRange) {
    std::set<int> seen;
    // With 9 equally likely values, the chance that 2000 draws miss one of them is below 10^-100,
    // so the size check is not flaky in practice.
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::randomInt(1, 9);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 9);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 9u);
    // Equal bounds are a valid range with a single value.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Random::randomInt(5, 5), 5);

    // A seeded stream that yields the largest value stays inside the range.
    Random::setSeed("top", 1942727145);
    // This seed yields BELOW_ONE, the largest possible draw. Spread over the 10 values from 0 to 9
    // it gives 9.9999994, which truncates to 9; a draw of exactly 1 would give 10.
    EXPECT_EQ(Random::randomInt(0, 9, "top"), 9);
    // The integer draw above has advanced the stream, so the seed is set again to get the largest
    // value a second time.
    Random::setSeed("top", 1942727145);
    // Ten times BELOW_ONE lies about 6e-7 under 10. Floats just below 10 are about 9.5e-7 apart,
    // so even after rounding the result is 9.999999 and not 10.
    EXPECT_LT(Random::randomFloat(0, 10, "top"), 10.0f);
}

TEST(RandomSessions, StringsAndObjectsComeFromTheGivenAlphabetAndContainers) {
    const std::string word = Random::randomString(64);
    EXPECT_EQ(word.size(), 64u);
    for (char c : word) EXPECT_NE(Random::_DEFAULT_CHARS.find(c), std::string_view::npos) << c;
    // Long enough that both letters turn up: the chance that one is absent from 200 even picks is
    // 2^-199.
    const std::string ab = Random::randomString(200, "ab");
    EXPECT_NE(ab.find('a'), std::string::npos);
    EXPECT_NE(ab.find('b'), std::string::npos);
    EXPECT_EQ(ab.find_first_not_of("ab"), std::string::npos);
    // Without characters to pick from, the requested length of 3 is ignored and the result is
    // empty.
    EXPECT_EQ(Random::randomString(3, ""), "");

    const std::vector<int> list{4, 5, 6};
    const int fromList = Random::randomObject(list);
    EXPECT_TRUE(fromList >= 4 && fromList <= 6);
    const std::array<std::string, 1> one{"only"};
    EXPECT_EQ(Random::randomObject(one), "only");
    QZ::Utils::ManagedArray<int> managed(4, false, 1);
    managed.Push(11);
    managed.Push(12);
    std::set<int> picked;
    for (int i = 0; i < 200; ++i) picked.insert(Random::randomObject(managed));
    // Exactly the two pushed values are drawn; an unfilled slot's 0 would show up here as a third.
    EXPECT_EQ(picked, (std::set<int>{11, 12}));

    auto log = engine::CaptureLogSink::attach();
    // An empty container gives a default-constructed element, 0 for int, plus a log line. The
    // result alone cannot be told from a genuine 0.
    EXPECT_EQ(Random::randomObject(std::vector<int>{}), 0);
    EXPECT_TRUE(log->contains("[QZRandom](randomObject)"));
}

class WeightedPick : public ::testing::Test {
protected:
    // The test framework builds a new fixture for every test, so sessions in this instance do not
    // carry over, unlike those of the shared Random::weight().
    RandomWeight weights;
    // Held by shared_ptr because the tests below tell identity (sameObject) apart from equality of
    // the text.
    std::shared_ptr<std::string> a = std::make_shared<std::string>("a");
    std::shared_ptr<std::string> b = std::make_shared<std::string>("b");
};

TEST_F(WeightedPick, WalksTheListSubtractingWeights) {
    weights.add("s", {WeightPair(a, 1), WeightPair(b, 3)});
    // Total 4: 0.2 gives t = 0.8 < 1; 0.3 gives t = 1.2, less 1 leaves 0.2 < 3.
    EXPECT_TRUE(weights._get("s", 0.2).sameObject(a));
    EXPECT_TRUE(weights._get("s", 0.3).sameObject(b));
    // The two ends of the range: 0.0 gives t = 0 < 1, so a; 0.999 gives t = 3.996, less 1 leaves
    // 2.996 < 3, so b.
    EXPECT_TRUE(weights._get("s", 0.0).sameObject(a));
    EXPECT_TRUE(weights._get("s", 0.999).sameObject(b));
    EXPECT_NE(weights.get<std::string>("s"), nullptr);
}

TEST_F(WeightedPick, ZeroAndNegativeWeightsAreNeverPicked) {
    // The constructor raises a negative weight to 0, so no negative amount can reach the total.
    EXPECT_EQ(WeightPair(a, -5).weightValue, 0.0);
    weights.add("s", {WeightPair(a, -5), WeightPair(b, 2)});
    // The total is 2. For 0.0 the walk starts with t = 0, and 0 < 0 is false, so a is passed over.
    // With <= in place of < the weightless entry would be picked here.
    for (double v : {0.0, 0.25, 0.5, 0.99}) EXPECT_TRUE(weights._get("s", v).sameObject(b)) << v;
    EXPECT_EQ(weights.list("s")->front().weightValue, 0.0);
}

TEST_F(WeightedPick, FailuresAreLoggedAndGiveNone) {
    auto log = engine::CaptureLogSink::attach();
    EXPECT_FALSE(weights._get("missing", 0.5));
    EXPECT_TRUE(log->contains("[QZRandomWeight](get) No session named \"missing\" exists! Returning null."));

    weights.add("zeros", {WeightPair(a, 0), WeightPair(b, 0)});
    // The total is 0, so t is 0 and below neither weight; the walk runs off the end of the list
    // without a pick.
    EXPECT_FALSE(weights._get("zeros", 0.5));
    // start opens a session without entries. It exists, so the failure is the one for an
    // unsuccessful pick and not the one for a missing session.
    weights.start("empty");
    EXPECT_FALSE(weights._get("empty", 0.1));
    // One line each from the sessions "zeros" and "empty"; the missing session above logged a
    // different text.
    EXPECT_EQ(log->count("[QZRandomWeight](get) Get object failed! We've got an error somewhere!"), 2u);

    // Asking for the wrong type is a logged failure, not a reinterpretation.
    weights.add("typed", {WeightPair(a, 1)});
    EXPECT_EQ(weights.get<int>("typed"), nullptr);
    EXPECT_TRUE(log->contains("[QZRandomWeight](get) Failed cast"));
    // The failed cast leaves the entry as it was, so asking with the right type still works.
    EXPECT_EQ(*weights.get<std::string>("typed"), "a");
}

TEST_F(WeightedPick, SameObjectReplacesInPlaceWhileAnEqualOneIsAppended) {
    auto c = std::make_shared<std::string>("c");
    weights.add("s", {WeightPair(a, 1), WeightPair(b, 2), WeightPair(c, 3)});
    // The same pointer is already at index 1, so only its weight changes, from 2 to 10; the size
    // and the order stay.
    weights.add("s", {WeightPair(b, 10)});
    ASSERT_EQ(weights.size("s"), 3);
    EXPECT_TRUE(weights.list("s")->at(1).objectValue.sameObject(b));
    EXPECT_EQ(weights.list("s")->at(1).weightValue, 10.0);

    // The same text in a different object: add matches by identity, so this becomes a fourth entry
    // and does not overwrite a.
    auto equalToA = std::make_shared<std::string>("a");
    weights.add("s", {WeightPair(equalToA, 4)});
    ASSERT_EQ(weights.size("s"), 4);
    EXPECT_TRUE(weights.list("s")->back().objectValue.sameObject(equalToA));
    // Values compare by equality: the boxed text "a" is found, and remove takes the first match.
    EXPECT_TRUE(weights.contains("s", AnyRef::box(std::string("a"))));
    // Both a at the front and equalToA at the back equal this text. Only the front one goes, which
    // leaves b, c and equalToA.
    weights.remove("s", AnyRef::box(std::string("a")));
    EXPECT_EQ(weights.size("s"), 3);
    EXPECT_TRUE(weights.list("s")->back().objectValue.sameObject(equalToA));

    // Clearing the session first starts over.
    weights.add("s", true, {WeightPair(c, 1)});
    EXPECT_EQ(weights.size("s"), 1);
}

TEST_F(WeightedPick, EndedSessionsAreGoneAndUnknownOnesReadEmpty) {
    weights.add("s", {WeightPair(a, 1)});
    // Kept only to compare addresses after the session has ended; it is not read through.
    const auto* before = weights.list("s");
    weights.end("s");
    // An unknown session has a null list but a size of 0, so a caller of list has to check for
    // null while a caller of size need not.
    EXPECT_EQ(weights.list("s"), nullptr);
    EXPECT_EQ(weights.size("s"), 0);
    EXPECT_FALSE(weights.contains("s", a));
    weights.remove("s", a);  // no session: nothing happens

    // The tracker is reused, empty.
    weights.start("t");
    EXPECT_EQ(weights.list("t"), before);
    EXPECT_EQ(weights.size("t"), 0);
}

TEST_F(WeightedPick, TrackerReportsTotalsAndWeightsByObject) {
    // A plain 7 is accepted next to shared objects and is found again below through a boxed 7.
    weights.add("s", {WeightPair(a, 1.5), WeightPair(b, 2.5), WeightPair(7, 1)});
    const RandomWeight::WeightTracker* tracker = weights.tracker("s");
    ASSERT_NE(tracker, nullptr);
    // All three weights are exact in binary, so 1.5 + 2.5 + 1 can be compared without a tolerance.
    EXPECT_EQ(tracker->totalValue(), 5.0);
    EXPECT_EQ(tracker->getValueForObject(b), 2.5);
    EXPECT_EQ(tracker->getValueForObject(AnyRef::box(std::string("a"))), 1.5);
    EXPECT_EQ(tracker->getValueForObject(AnyRef::box(7)), 1.0);
    // An object that is not in the list reads as weight 0, the same as an entry that weighs 0.
    EXPECT_EQ(tracker->getValueForObject(AnyRef::box(8)), 0.0);
    EXPECT_EQ(weights.tracker("unknown"), nullptr);
}

TEST(RandomWeightShared, GetDrawsFromTheNamedRandomSession) {
    auto x = std::make_shared<int>(1), y = std::make_shared<int>(2);
    Random::weight().add("w", {WeightPair(x, 1), WeightPair(y, 1)});
    // A seeded session decides the pick: with seed 282475249 the next value is 0.511 → y.
    Random::setSeed("pick", 282475249);
    // The total is 2, so 0.511 gives t = 1.022; taking off x's weight of 1 leaves 0.022 < 1, which
    // is y.
    EXPECT_EQ(Random::weight().get<int>("w", "pick"), y);
    Random::setSeed("pick", 1);  // next value 0.0000157 → x
    // t is about 0.00003 here, already below x's weight of 1, so the walk ends at the first entry.
    EXPECT_EQ(Random::weight().get<int>("w", "pick"), x);
    // Without a type and a session name the pick comes from the default session, so only its
    // presence can be checked.
    EXPECT_TRUE(Random::weight().get("w"));
}
