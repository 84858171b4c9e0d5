// Video recording in camera mode: the timer, the storage and 15-minute rules, low memory, the
// file into the album, or kept when the gallery refuses it; the recording clock; and the notice
// box the 15-minute rule and a refused save leave until the next touch.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hud_gameplay/HudFixture.h"
#include "qz/tween/SceneObjectTween.h"

// Records through fakes for the recorder, microphone, disk, torch, gallery and permissions, so a
// test sets their answers first, presses the HUD's buttons by name, runs frames and then reads
// what the fakes noted. The fake recorder's finished file is a plain text file put at
// finishedPath. Saving takes that file away, so a test that records twice has to write it again
// before the second recording ends.
class HudRecording : public HudTest {
protected:
    // A tiny screen: every recorded frame is kept by the fake recorder.
    void SetUp() override {
        // The 36 and 64 expected in the recorder's settings, and the 36-pixel width of the saved
        // screenshot, come from here.
        width = 36, height = 64;
        // The base set-up comes before the lines that use the recorders and the data folder.
        HudTest::SetUp();
        tutorialsSeen();
        recorders->finishedPath = data.file("recording.mp4");
        // These nine characters are what the tests look for in the album or in the folder of kept
        // videos. The stream is a temporary, so the file is closed and complete by the end of the
        // statement.
        std::ofstream(recorders->finishedPath) << "mp4 bytes";
    }
    // Leaves the HUD in camera mode with a recording running. ASSERT macros need a function that
    // returns void, and a failure here leaves this helper only, not the test that called it. Disk
    // space and permissions have to be set before the call.
    void startRecording() {
        openHud();
        ASSERT_TRUE(press("ButtonCameraMode"));
        ASSERT_TRUE(press("RecordButton"));
        ASSERT_TRUE(hud->isVideoRecording());
    }
    // Recording time passes in the longest steps a screen takes.
    void recordFor(float s) { step(static_cast<int>(s / 0.1f + 0.5f), 0.1f); }
    // Tells a greyed-out button from a working one without pressing it, so a check does not start
    // a recording by accident.
    bool recordButtonEnabled() { return object("RecordButton")->getComponent<engine::Button>()->interactable(); }
    std::string noticeText() { return object("NotificationText")->getComponent<engine::TextLabel>()->text(); }
};

// Walks up to the limit in tenths of a second: 599 steps make 59.9 s, 8,400 more make 899.9 s, and
// two more pass 900 s. The timer cuts fractions off instead of rounding, so 59.9 s reads 00:59 and
// 899.9 s reads 14:59.
TEST_F(HudRecording, TheTimerCountsMinutesAndSecondsAndTheFifteenMinuteRuleEndsTheRecordingWithItsNotice) {
    // Enough space that the storage rule does not end the recording before 15 minutes are over.
    disk->freeMb = 1000;
    startRecording();
    ASSERT_EQ(recorders->created.size(), 1u);
    const auto& settings = recorders->created[0]->settings;
    EXPECT_EQ(settings.width, 36);
    EXPECT_EQ(settings.height, 64);
    EXPECT_EQ(settings.frameRate, 30);
    EXPECT_EQ(settings.sampleRate, 44100);
    EXPECT_EQ(settings.channelCount, 2);
    EXPECT_EQ(settings.videoBitRate, 5909760);
    EXPECT_EQ(settings.keyFrameInterval, 3);
    // The microphone has to run at the rate and channel count the recorder was given, or the sound
    // would not fit the video's track.
    EXPECT_EQ(microphone->startedSampleRate, 44100);
    EXPECT_EQ(microphone->startedChannelCount, 2);
    recordFor(59.9f);
    EXPECT_EQ(timerText(), "00:59");
    recordFor(840.0f);
    EXPECT_EQ(timerText(), "14:59");
    EXPECT_TRUE(hud->isVideoRecording());
    recordFor(0.2f);
    EXPECT_FALSE(hud->isVideoRecording()) << "the 15-minute rule comes before the storage rule at 1,000 MB";
    EXPECT_TRUE(recorders->created[0]->finished());
    // The rule ends the recording without a press, so the microphone has to be stopped on this
    // path too.
    EXPECT_EQ(microphone->stopCount, 1);
    ASSERT_TRUE(shown("NotificationBackground"));
    EXPECT_EQ(
        object("NotificationText")->getComponent<engine::TextLabel>()->text(),
        "Video is limited to 15 minutes per recording session.  To continue filming video, start a new recording.");
    EXPECT_TRUE(recordButtonEnabled()) << "a new recording can start at once";
    EXPECT_FALSE(shown("NoStorageWarning"));
    // The save and the timer's reset are looked at after two more frames, not in the frame that
    // ended the recording.
    step(2);
    EXPECT_EQ(timerText(), "00:00");
    // The file went into the album and the temporary copy is gone.
    ASSERT_EQ(gallery->savedVideos.size(), 1u);
    EXPECT_EQ(gallery->savedVideos[0].album, "Ormaline");
    // The {0} is still in the name here: the HUD hands over a pattern and leaves the filling in to
    // the gallery.
    EXPECT_EQ(gallery->savedVideos[0].fileNamePattern, "OrmalineVideo_{0}.mp4");
    EXPECT_EQ(std::string(gallery->savedVideos[0].bytes.begin(), gallery->savedVideos[0].bytes.end()), "mp4 bytes");
    EXPECT_FALSE(std::filesystem::exists(recorders->finishedPath));
    // The notice box stays until the next touch anywhere.
    step(30);
    EXPECT_TRUE(shown("NotificationBackground"));
    touch();
    EXPECT_FALSE(shown("NotificationBackground"));
}

// The end falls between 113.0 s and 113.5 s of recording, so the test brackets the moment with
// 1,130 steps and then five more. A change to the bit rate or to the space held back moves this
// moment.
TEST_F(HudRecording, With100MegabytesFreeTheRecordingEndsAfterAboutTwoMinutesWithTheStorageWarning) {
    disk->freeMb = 100;
    startRecording();
    recordFor(113.0f);
    EXPECT_TRUE(hud->isVideoRecording());
    recordFor(0.5f);
    EXPECT_FALSE(hud->isVideoRecording());
    EXPECT_TRUE(recorders->created[0]->finished()) << "what was recorded is still saved";
    EXPECT_TRUE(shown("NoStorageWarning"));
    EXPECT_EQ(spriteOf("NoStorageWarning"), "OrmalineInsufficientStorage");
    // Unlike after the 15-minute rule, a new recording cannot start, and the notice box stays
    // closed because the warning sprite already tells the reason.
    EXPECT_FALSE(recordButtonEnabled());
    EXPECT_FALSE(shown("NotificationBackground"));
}

// Pins the limit from both sides: 26 MB blocks the button and 27 MB frees it.
TEST_F(HudRecording, With26MegabytesOrLessNoRecordingCanStart) {
    disk->freeMb = 26;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    EXPECT_TRUE(shown("NoStorageWarning"));
    // The press helper returns false for a button that cannot be pressed, so this checks the
    // button as well as the missing recording.
    EXPECT_FALSE(press("RecordButton"));
    EXPECT_FALSE(hud->isVideoRecording());
    // Shown again with more space, the controls work.
    disk->freeMb = 27;
    // The space is looked at again when the camera controls are shown, so the test leaves camera
    // mode and comes back.
    ASSERT_TRUE(press("ButtonViewMode"));
    ASSERT_TRUE(press("ButtonCameraMode"));
    EXPECT_FALSE(shown("NoStorageWarning"));
    EXPECT_TRUE(press("RecordButton"));
}

// Low memory shows the same warning object as a full disk but leaves the record button working,
// since the disk still has room for another video.
TEST_F(HudRecording, ALowMemoryNoticeEndsAndKeepsTheRecording) {
    startRecording();
    recordFor(2.0f);
    engine::Application::notify(engine::Application::Notice::LowMemory);
    EXPECT_FALSE(hud->isVideoRecording());
    EXPECT_TRUE(recorders->created[0]->finished());
    EXPECT_TRUE(shown("NoStorageWarning"));
    EXPECT_TRUE(recordButtonEnabled());
    step(2);
    EXPECT_EQ(gallery->savedVideos.size(), 1u);
}

// Covers one recording from press to press. The flash switch only arms the torch: it lights with
// the first press of the record button and goes out with the second.
TEST_F(HudRecording, EveryFrameIsCommittedWithTheMicrophonesSoundOnOneClockAndTheTorchFollowsTheSwitch) {
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ASSERT_TRUE(press("VideoFlashToggleButton"));
    EXPECT_FALSE(torch->isOn()) << "lit when the recording starts";
    EXPECT_EQ(count(Manifest::Sprite::notification_lightingon().path), 1);
    ASSERT_TRUE(press("RecordButton"));
    EXPECT_TRUE(torch->isOn());
    step(10);
    // Four values at two channels are two sound samples for each side.
    const float buffer[4] = {0.1f, -0.1f, 0.2f, -0.2f};
    // The time given here is the microphone's own. The recorder must not receive it, because sound
    // and picture would then run on different clocks.
    EXPECT_TRUE(microphone->push(buffer, 12345));
    step(10);
    ASSERT_TRUE(press("RecordButton"));
    EXPECT_FALSE(torch->isOn());
    auto* recorder = recorders->created[0];
    // Twenty frames ran while recording. The bound leaves one frame of slack at the edges, as the
    // exact count is not the point here.
    EXPECT_GE(recorder->frames().size(), 19u);
    ASSERT_EQ(recorder->samples().size(), 1u);
    EXPECT_NE(recorder->samples()[0].timestamp, 12345) << "stamped with the recording's clock";
    const auto frames = recorder->frames();
    // Two frames may share a time, but time must not run backwards within a video.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i].timestamp, frames[i - 1].timestamp);
    // The button was pressed twice, to start and to stop, yet this counts as one video.
    EXPECT_EQ(analytics->count("video_taken"), 1);
}

// No frame is stepped after the notice, so stopping, finishing the file and handing it to the
// gallery all have to happen inside the notice itself.
TEST_F(HudRecording, QuittingWhileRecordingKeepsTheVideo) {
    startRecording();
    recordFor(1.0f);
    engine::Application::notify(engine::Application::Notice::Quit);
    EXPECT_FALSE(hud->isVideoRecording());
    EXPECT_EQ(gallery->savedVideos.size(), 1u);
}

TEST_F(HudRecording, WithoutTheMicrophonePermissionThePressOnlyAsksForIt) {
    permissions->set(ScreenGameplay::RECORD_AUDIO, false);
    // Leaves the question open, which is a different case from a refusal: the HUD must not treat
    // silence as a no.
    permissions->userAnswer = services::FakePermissions::UserAnswer::NoAnswer;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ASSERT_TRUE(press("RecordButton"));
    EXPECT_FALSE(hud->isVideoRecording());
    // Counted from the opening of the HUD on, so the two requests are those of the whole test and
    // not of the press alone.
    EXPECT_EQ(std::count(permissions->requests.begin(), permissions->requests.end(), ScreenGameplay::RECORD_AUDIO), 2);
    step(2);
    EXPECT_EQ(count(Manifest::Sprite::notification_micnotallowed().path), 0) << "no answer yet, nothing to say";
}

// A refused permission is said: the press would otherwise seem to do nothing, each time.
struct Refusal {
    const char* name;
    std::string permission;
    const Manifest::Data::SpriteIndex& notice;
    // GoogleTest finds this through the argument's type and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};
// Adds a parameter to the recording fixture and keeps its set-up, so both refusals run the same
// steps.
class HudRecordingRefused : public HudRecording, public testing::WithParamInterface<Refusal> {};

TEST_P(HudRecordingRefused, IsSaidAndNoRecordingStarts) {
    permissions->set(GetParam().permission, false);
    permissions->userAnswer = services::FakePermissions::UserAnswer::Refuse;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ASSERT_TRUE(press("RecordButton"));
    step(2);
    EXPECT_FALSE(hud->isVideoRecording());
    // Stricter than the check above it: not even a recorder may have been made, so there is no
    // half-started file to clear up.
    EXPECT_TRUE(recorders->created.empty());
    EXPECT_EQ(count(GetParam().notice.path), 1);
    // The line above counts the expected sprite only. This one makes sure no second, more general
    // notice comes with it.
    EXPECT_EQ(notices.size(), 1u) << "one notice, the one that says why";
}

// The last argument turns each case's name into the end of the test's name, as in
// IsSaidAndNoRecordingStarts/Microphone. Such names have to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Permissions, HudRecordingRefused,
    testing::Values(Refusal{"Microphone", ScreenGameplay::RECORD_AUDIO, Manifest::Sprite::notification_micnotallowed()},
                    Refusal{"Gallery", ScreenGameplay::WRITE_EXTERNAL_STORAGE,
                            Manifest::Sprite::notification_ARimagenotsaved()}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(HudRecording, TheAlbumsVideoIsNamedForTheContainerTheRecorderWrote) {
    // A browser without an MP4 encoder hands over WebM; bytes of no known container keep the name.
    const struct {
        // Two cases are built with an explicit length. The one of 12 bytes begins with zero bytes,
        // and without the length it would end at the first of them. Its literal is in two pieces
        // because the f of ftyp is a hex digit and would otherwise be read as part of the \x18
        // before it.
        std::string bytes;
        const char* pattern;
    } cases[] = {
        {std::string("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01", 9), "OrmalineVideo_{0}.webm"},
        {std::string("\0\0\0\x18"
                     "ftypmp42",
                     12),
         "OrmalineVideo_{0}.mp4"},
        {"mp4 bytes", "OrmalineVideo_{0}.mp4"},
    };
    disk->freeMb = 1000;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Written anew for each case, since the save of the case before removed the file.
        std::ofstream(recorders->finishedPath, std::ios::binary) << c.bytes;
        ASSERT_TRUE(press("RecordButton"));
        recordFor(1.0f);
        ASSERT_TRUE(press("RecordButton"));
        step(2);
        ASSERT_FALSE(gallery->savedVideos.empty());
        // The album grows from case to case, so the last entry is the one this pass made.
        EXPECT_EQ(gallery->savedVideos.back().fileNamePattern, c.pattern);
        EXPECT_EQ(std::string(gallery->savedVideos.back().bytes.begin(), gallery->savedVideos.back().bytes.end()),
                  c.bytes);
    }
    // One entry for each case: no recording was saved twice and none was left out.
    EXPECT_EQ(gallery->savedVideos.size(), std::size(cases));
}

// Follows the order in time: the press lights the torch, nothing is saved at 0.3 s, and by 0.5 s
// the picture is in the album and the torch is dark again. The torch's own record puts the lit
// time at 0.4 s, give or take 0.03 s.
TEST_F(HudRecording, AScreenshotWithTheFlashOnLightsTheTorchFirstThenSavesAndShowsTheShutterEffect) {
    openHud();
    // The photo flash has a switch of its own, apart from the one for video, and it is set here
    // before camera mode opens.
    ASSERT_TRUE(press("CaptureFlashButton"));
    ASSERT_TRUE(press("ButtonCameraMode"));
    // The picture button can be pressed after this swipe, once the controls have had 0.3 s to
    // move.
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.3f);
    ASSERT_TRUE(press("PictureButton"));
    EXPECT_EQ(analytics->count("photo_taken"), 1);
    EXPECT_TRUE(torch->isOn());
    seconds(0.3f);
    EXPECT_TRUE(gallery->savedImages.empty()) << "the scene is lit first";
    seconds(0.2f);
    ASSERT_EQ(gallery->savedImages.size(), 1u);
    EXPECT_EQ(gallery->savedImages[0].album, "Ormaline");
    EXPECT_EQ(gallery->savedImages[0].fileNamePattern, "OrmalinePhoto_{0}.jpg");
    EXPECT_EQ(gallery->savedImages[0].image->width(), 36);
    EXPECT_FALSE(torch->isOn());
    EXPECT_NEAR(torch->switches.back().time - torch->switches.front().time, 0.4, 0.03);
    EXPECT_TRUE(logged("Permission result: Granted"));
    auto* flash = object("CameraFlash")->getComponent<QZ::Tween::SceneObjectTween>();
    EXPECT_GT(flash->alpha(), 0.3f) << "the shutter effect is running";
    // The effect fades by itself; at the end it has to be fully clear, or it would lie over the
    // camera picture.
    seconds(0.6f);
    EXPECT_NEAR(flash->alpha(), 0, 1e-4);
}

TEST_F(HudRecording, ADeniedGallerySaveOfAScreenshotIsLoggedAndToldInTheNoticeBox) {
    gallery->permission = services::GalleryPermission::Denied;
    openHud();
    ASSERT_TRUE(press("ButtonCameraMode"));
    ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
    seconds(0.3f);
    ASSERT_TRUE(press("PictureButton"));
    // Three frames are enough because the flash was not switched on, so there is no 0.4 s wait for
    // light before the picture is taken.
    step(3);
    EXPECT_TRUE(logged("Permission result: Denied"));
    EXPECT_FALSE(torch->isOn());
    ASSERT_TRUE(shown("NotificationBackground"));
    EXPECT_EQ(noticeText(), ScreenGameplay::SCREENSHOT_NOT_SAVED_NOTICE);
}

// The recording has already ended when the quit arrives, but its file has not yet been handed
// over. The quit has to complete that waiting save, which is a different path from quitting while
// still recording.
TEST_F(HudRecording, ARecordingStoppedJustBeforeTheAppQuitsIsSaved) {
    startRecording();
    recordFor(1.0f);
    ASSERT_TRUE(press("RecordButton"));
    // No frame runs after the quit: the hand-over cannot wait for the next one.
    engine::Application::notify(engine::Application::Notice::Quit);
    ASSERT_EQ(gallery->savedVideos.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(recorders->finishedPath));
}

// The screen that began the save is gone before the next frame, so the save must not depend on it
// being open.
TEST_F(HudRecording, ARecordingIsSavedWhenTheHudClosesBeforeItsFileIsWritten) {
    startRecording();
    recordFor(1.0f);
    ASSERT_TRUE(press("RecordButton"));
    ScreenManager::closeAllScreens();
    step(2);
    ASSERT_EQ(gallery->savedVideos.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(recorders->finishedPath));
}

// Every frame of a recording is stamped with the app's own unscaled time, however long the frame
// took on the wall clock; the microphone's sound with the time of the latest frame.
TEST_F(HudRecording, TheRecordingClockIsTheAppsUnscaledClock) {
    // Times count from the start of the recording, so the first frame, one step of 0.1 s later, is
    // at 0.1e9 ns and the tenth at 1e9 ns. The check allows 1e3 ns, a millionth of a second, for
    // rounding in the float steps.
    startRecording();
    recordFor(1.0f);
    const float buffer[4] = {0.1f, -0.1f, 0.2f, -0.2f};
    EXPECT_TRUE(microphone->push(buffer, 12345));
    ASSERT_TRUE(press("RecordButton"));
    const auto frames = recorders->created[0]->frames();
    ASSERT_EQ(frames.size(), 10u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_NEAR(static_cast<double>(frames[i].timestamp), 0.1e9 * static_cast<double>(i + 1), 1e3) << i;
    ASSERT_EQ(recorders->created[0]->samples().size(), 1u);
    // The sound was pushed after the tenth frame and before the stop, so it carries exactly that
    // frame's time, about 1e9 ns, and not the 12345 it came with.
    EXPECT_EQ(recorders->created[0]->samples()[0].timestamp, frames.back().timestamp);
}

// The gallery refuses the video: the notice box says so, the file waits in the data folder, and
// the next save the gallery takes (a screenshot, or the next video) brings it in and deletes it.
struct NextSaveCase {
    const char* name;
    // True when the next save is a screenshot, false when it is a second video.
    bool screenshot;
};

// Has to stand in the same namespace as the struct, or GoogleTest would not find it and would
// print bytes.
void PrintTo(const NextSaveCase& c, std::ostream* os) { *os << c.name; }

class HudRefusedVideo : public HudRecording, public ::testing::WithParamInterface<NextSaveCase> {};

// Takes one video through three places: the temporary path, the folder of unsaved recordings under
// the same file name, and the album once the gallery agrees.
TEST_P(HudRefusedVideo, IsKeptAndGoesInWithTheNextSave) {
    gallery->permission = services::GalleryPermission::Denied;
    startRecording();
    recordFor(1.0f);
    ASSERT_TRUE(press("RecordButton"));
    step(2);
    ASSERT_TRUE(shown("NotificationBackground"));
    EXPECT_EQ(noticeText(), ScreenGameplay::VIDEO_NOT_SAVED_NOTICE);
    EXPECT_FALSE(std::filesystem::exists(recorders->finishedPath));
    const std::string kept = data.file("unsaved-recordings/recording.mp4");
    ASSERT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(gallery->savedVideos.empty());

    // Closes the notice about the refusal, so that the last check can tell whether a new one came
    // up.
    touch();
    gallery->permission = services::GalleryPermission::Granted;
    if (GetParam().screenshot) {
        ConstantsEvent::dispatchSwipe(SWIPE::LEFT);
        seconds(0.3f);
        ASSERT_TRUE(press("PictureButton"));
        step(3);
        EXPECT_EQ(gallery->savedImages.size(), 1u);
    } else {
        // The first file was moved away, so the second recording needs one of its own. The
        // different text tells the two videos apart in the album.
        std::ofstream(recorders->finishedPath) << "next mp4";
        ASSERT_TRUE(press("RecordButton"));
        recordFor(0.5f);
        ASSERT_TRUE(press("RecordButton"));
        step(2);
    }
    std::vector<std::string> saved;
    for (const auto& video : gallery->savedVideos) saved.emplace_back(video.bytes.begin(), video.bytes.end());
    // With a new video, the new one goes in first and the kept one follows it. The list of two is
    // in parentheses because the macro would otherwise split it at the comma.
    if (GetParam().screenshot) EXPECT_EQ(saved, std::vector<std::string>{"mp4 bytes"});
    else EXPECT_EQ(saved, (std::vector<std::string>{"next mp4", "mp4 bytes"}));
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_FALSE(shown("NotificationBackground"));
}

INSTANTIATE_TEST_SUITE_P(NextSaves, HudRefusedVideo,
                         ::testing::Values(NextSaveCase{"Screenshot", true}, NextSaveCase{"Recording", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What an earlier run left: a crash's recordings in the temporary folder (one plays, one was cut
// off) and a video the gallery refused then. The HUD's start deals with all of them.
struct LeftBehindCase {
    const char* name;
    // The gallery's answer while the HUD starts, which decides between the album and the data
    // folder.
    services::GalleryPermission answer;
};

void PrintTo(const LeftBehindCase& c, std::ostream* os) { *os << c.name; }

class HudLeftRecordings : public HudRecording, public ::testing::WithParamInterface<LeftBehindCase> {};

// Three files wait: a whole one and a cut-off one in the temporary folder, and one that was
// refused before. Either answer empties the temporary folder. Granted puts the two good videos
// into the album; Denied leaves both among the unsaved recordings and says so in the notice box.
TEST_P(HudLeftRecordings, AreFinishedIntoTheAlbumOrKeptAndTheCutOffOneIsRemoved) {
    gallery->permission = GetParam().answer;
    const bool granted = GetParam().answer == services::GalleryPermission::Granted;
    data.write("tmp/ormaline-recording-AAAAAA.mp4", "whole");
    data.write("tmp/ormaline-recording-BBBBBB.mp4", "cut");
    data.write("unsaved-recordings/ormaline-recording-KKKKKK.mp4", "refused before");
    // The first list is what the fake reports as left over, the second which of those can be
    // played. BBBBBB is missing from the second, which makes it the cut-off one.
    recorders->left = {data.file("tmp/ormaline-recording-AAAAAA.mp4"), data.file("tmp/ormaline-recording-BBBBBB.mp4")};
    recorders->playableFiles = {recorders->left[0]};
    openHud();
    // No frame is stepped after the opening, so all of this is done by the time openHud returns.
    EXPECT_FALSE(std::filesystem::exists(recorders->left[0]));
    EXPECT_FALSE(std::filesystem::exists(recorders->left[1])) << "it cannot be played";
    std::vector<std::string> saved;
    for (const auto& video : gallery->savedVideos) saved.emplace_back(video.bytes.begin(), video.bytes.end());
    const bool keptThere = std::filesystem::exists(data.file("unsaved-recordings/ormaline-recording-AAAAAA.mp4"));
    if (granted) {
        // The order counts: the crash's recording goes in before the one kept from earlier.
        EXPECT_EQ(saved, (std::vector<std::string>{"whole", "refused before"}));
        // The folder itself has to remain, since is_empty throws for a path that does not exist.
        EXPECT_TRUE(std::filesystem::is_empty(data.file("unsaved-recordings")));
        EXPECT_FALSE(shown("NotificationBackground"));
    } else {
        EXPECT_TRUE(saved.empty());
        EXPECT_TRUE(keptThere) << "waits in the data folder with the one from before";
        EXPECT_TRUE(std::filesystem::exists(data.file("unsaved-recordings/ormaline-recording-KKKKKK.mp4")));
        ASSERT_TRUE(shown("NotificationBackground"));
        EXPECT_EQ(noticeText(), ScreenGameplay::VIDEOS_STILL_KEPT_NOTICE);
    }
}

INSTANTIATE_TEST_SUITE_P(GalleryAnswers, HudLeftRecordings,
                         ::testing::Values(LeftBehindCase{"Granted", services::GalleryPermission::Granted},
                                           LeftBehindCase{"Denied", services::GalleryPermission::Denied}),
                         [](const auto& info) { return std::string(info.param.name); });

// The temporary folder on a file system of its own (a tmpfs): the refused video cannot be renamed
// into the data folder, so it is copied there whole and the temporary file goes.
TEST_F(HudRecording, ARefusedVideoFromAnotherFileSystemIsCopiedWholeIntoTheDataFolder) {
    const std::filesystem::path shm = "/dev/shm";
    // The word struct is needed here, because stat is also the name of the function called below.
    struct stat shared {
    }, own{};
    // Two paths on the same device could simply be renamed, and the copy would go untested. The
    // test is therefore skipped unless both can be looked up and their device numbers differ.
    if (::stat(shm.c_str(), &shared) != 0 || ::stat(data.path().c_str(), &own) != 0 || shared.st_dev == own.st_dev)
        GTEST_SKIP() << "no tmpfs apart from the data folder's file system";
    // The folder is shared by the whole machine, so the process number keeps test runs at the same
    // time from using one another's file.
    recorders->finishedPath = (shm / ("ormaline-recording-" + std::to_string(::getpid()) + ".mp4")).string();
    std::ofstream(recorders->finishedPath) << "mp4 bytes";
    gallery->permission = services::GalleryPermission::Denied;
    startRecording();
    recordFor(0.5f);
    ASSERT_TRUE(press("RecordButton"));
    step(2);
    // A copy leaves its source in place, so the removal is a step of its own here, unlike with a
    // rename.
    EXPECT_FALSE(std::filesystem::exists(recorders->finishedPath));
    const auto kept =
        data.file("unsaved-recordings") + "/" + std::filesystem::path(recorders->finishedPath).filename().string();
    std::ifstream in(kept, std::ios::binary);
    // A missing file would read as an empty string and fail here too, so this covers both that the
    // copy exists and that it is whole.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "mp4 bytes");
}
