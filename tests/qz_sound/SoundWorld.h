#pragma once
// A running app for sound tests: the loopback mixer, a resources folder of generated clips, and
// a stand-in for the controller that raises the unscaled per-frame event during each frame's
// updates, as the app does.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/storage/DataFolders.h"
#include "engine_audio/TestClips.h"
#include "qz/sound/SoundManager.h"
#include "qz/utils/FrameEvents.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace testing_support {

class FrameEventsDriver : public engine::Component {
public:
    // Actions run in the update of the frame with that number (engine::Time::frameCount()).
    std::multimap<long, std::function<void()>> atFrame;

protected:
    void update() override {
        QZ::FrameEvents::eventUpdateUnscaledTime.raise(engine::Time::unscaledDeltaTime());
        auto [from, to] = atFrame.equal_range(engine::Time::frameCount());
        for (auto it = from; it != to; ++it) it->second();
    }
};

class SoundWorld : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        ASSERT_EQ(engine::AudioMixer::openLoopback(), engine::AudioOutput::Loopback);
        engine::DataFolders::shipped(resources.path());
        ASSERT_TRUE(writeSine(resources.file("Sound/tone.wav"), 0.5));
        ASSERT_TRUE(writeSine(resources.file("Sound/click.wav"), 0.1));
        ASSERT_TRUE(writeSine(resources.file("Music/a.wav"), 2.0));
        ASSERT_TRUE(writeSine(resources.file("Music/b.ogg"), 2.0, 48000, 2, 0.5f, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        ASSERT_TRUE(writeSine(resources.file("VO/line.wav"), 0.25));
        ASSERT_TRUE(writeSine(resources.file("VO/reply.wav"), 0.25));
        driver = engine::SceneObject::create("Main")->addComponent<FrameEventsDriver>();
        QZ::SoundManager::buildSceneObject();
    }

    void frames(int count) { runFrames(count, DT); }
    long frame() const { return engine::Time::frameCount(); }

    TempDir resources;
    FrameEventsDriver* driver = nullptr;
};

}  // namespace testing_support
