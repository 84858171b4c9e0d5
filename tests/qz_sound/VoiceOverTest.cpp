// Voice-overs: one at a time in queue order, each after its delay, with the music lowered from
// the first queued line until the queue has run empty.
#include <gtest/gtest.h>

#include "qz/sound/SoundManager.h"
#include "qz_sound/SoundWorld.h"

using QZ::SoundManager;
using testing_support::SoundWorld;

namespace {

class VoiceOver : public SoundWorld {
protected:
    void SetUp() override {
        SoundWorld::SetUp();
        SoundManager::eventVOStart.subscribe(this, [this] { starts.push_back(frame()); });
        SoundManager::eventVOEnd.subscribe(&ends, [this] { ends.push_back(frame()); });
    }
    void TearDown() override {
        SoundManager::eventVOStart.unsubscribe(this);
        SoundManager::eventVOEnd.unsubscribe(&ends);
    }
    std::vector<long> starts, ends;
};

}  // namespace

TEST_F(VoiceOver, WaitsItsDelayAndDipsTheMusicTo25PercentAndBack) {
    auto music = SoundManager::playMusic("Music/a");
    frames(2);
    const long queued = frame();
    int done = 0;
    SoundManager::playVO(
        "VO/line", false, [&] { ++done; }, 1.0f, 0.5f);
    EXPECT_TRUE(SoundManager::isVoPlaying());

    // Down to 0.25 over 0.15 s, linearly.
    frames(3);  // 0.05 s
    EXPECT_NEAR(music->volume(), 0.75f, 0.01f);
    EXPECT_NEAR(music->source()->volume(), 0.75f, 0.01f);
    frames(7);
    EXPECT_FLOAT_EQ(music->volume(), 0.25f);
    EXPECT_FLOAT_EQ(music->source()->volume(), 0.25f);

    // Not before 0.5 s of updates.
    frames(19);  // 29 updates: 0.483 s
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(SoundManager::isPlaying("VO/line"));
    frames(2);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_GE(starts[0], queued + 30);
    EXPECT_TRUE(SoundManager::isPlaying("VO/line"));

    // The line is 0.25 s (15 frames); the music comes back once it has ended.
    frames(static_cast<int>(starts[0] + 14 - frame()));
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(ends.empty());
    EXPECT_FLOAT_EQ(music->volume(), 0.25f);
    frames(1);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(SoundManager::isVoPlaying());
    frames(4);
    EXPECT_NEAR(music->volume(), 0.25f + 0.75f * (4.0f / 9.0f), 0.1f);
    EXPECT_GT(music->volume(), 0.3f);
    EXPECT_LT(music->volume(), 1.0f);
    frames(6);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    EXPECT_FLOAT_EQ(music->source()->volume(), 1.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(VoiceOver, QueuedLinesPlayInOrderWithTheMusicLoweredBetweenThem) {
    auto music = SoundManager::playMusic("Music/a");
    std::vector<std::string> order;
    SoundManager::playVO("VO/line", false, [&] { order.push_back("line"); });
    SoundManager::playVO(
        "VO/reply", false, [&] { order.push_back("reply"); }, 0.5f, 0.1f);
    frames(2);
    EXPECT_TRUE(SoundManager::isPlaying("VO/line"));
    EXPECT_FALSE(SoundManager::isPlaying("VO/reply"));
    frames(20);  // the line has ended; the reply waits its 0.1 s
    EXPECT_EQ(order, std::vector<std::string>{"line"});
    EXPECT_TRUE(ends.empty());
    EXPECT_FLOAT_EQ(music->volume(), 0.25f);
    EXPECT_TRUE(SoundManager::isVoPlaying());
    frames(10);
    ASSERT_EQ(starts.size(), 2u);
    auto reply = SoundManager::isPlaying("VO/reply");
    EXPECT_TRUE(reply);
    frames(20);
    EXPECT_EQ(order, (std::vector<std::string>{"line", "reply"}));
    EXPECT_EQ(ends.size(), 1u);
    frames(10);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
}

TEST_F(VoiceOver, OverrideAndStopDropTheQueueWithoutCallbacks) {
    auto music = SoundManager::playMusic("Music/a");
    int lineDone = 0, replyDone = 0;
    SoundManager::playVO("VO/line", false, [&] { ++lineDone; });
    SoundManager::playVO("VO/line", false, [&] { ++lineDone; });
    frames(3);
    SoundManager::playVO("VO/reply", true, [&] { ++replyDone; });
    frames(3);
    EXPECT_FALSE(SoundManager::isPlaying("VO/line"));
    EXPECT_TRUE(SoundManager::isPlaying("VO/reply"));
    EXPECT_TRUE(ends.empty());  // an override goes on into the next line, the music still lowered
    SoundManager::stopVO();
    EXPECT_FALSE(SoundManager::isVoPlaying());
    EXPECT_TRUE(ends.empty());  // not from inside stopVO: on the next update
    frames(30);
    EXPECT_EQ(lineDone, 0);
    EXPECT_EQ(replyDone, 0);
}

// However far the voice-over had got when it was stopped, the next update ends it as a line that
// ran out: the end is announced once and the music comes back up.
class StoppedVoiceOver : public VoiceOver, public testing::WithParamInterface<int> {};

TEST_P(StoppedVoiceOver, EndsOnTheNextUpdateAndBringsTheMusicBack) {
    auto music = SoundManager::playMusic("Music/a");
    SoundManager::playVO("VO/line", false, {}, 1.0f, 0.5f);
    SoundManager::playVO("VO/reply", false, {});
    frames(GetParam());
    const bool started = !starts.empty();
    SoundManager::stopVO();
    frames(1);
    ASSERT_EQ(ends.size(), 1u) << (started ? "stopped while a line played" : "stopped while lines waited");
    frames(10);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(starts.size(), started ? 1u : 0u);
}

// 10 frames: both lines still wait out the first one's delay; 35: the first line plays.
INSTANTIATE_TEST_SUITE_P(WaitingOrPlaying, StoppedVoiceOver, testing::Values(10, 35));

TEST_F(VoiceOver, LineThatCannotBeLoadedEndsAtOnce) {
    auto music = SoundManager::playMusic("Music/a");
    int done = 0;
    SoundManager::playVO("VO/missing", false, [&] { ++done; });
    SoundManager::playVO("", false, [&] { ++done; });  // nothing for an empty path
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_FALSE(SoundManager::isVoPlaying());
    frames(10);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
}
