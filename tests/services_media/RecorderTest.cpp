// The MP4 recorder, checked the way a player reads its files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "services/Services.h"
#include "services/media/Mp4Recorder.h"
#include "services/media/fake/FakeMp4Recorder.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "support/WaitFor.h"
#include "services_media/Probe.h"

using namespace services;
using testing_support::probe;
using testing_support::runFramesUntil;

namespace {

// Timestamps in these tests are nanoseconds, so 200 * MS is a fifth of a second.
constexpr long long MS = 1'000'000;
// Turns sample indices into seconds and back. It has to equal the rate of the finished file,
// because decodeSound returns samples at the file's own rate and the tests divide by this
// constant.
constexpr int RATE = 44100;

// Collects what the finish callback reports and deletes the reported file at the end of the test.
// Declare it before the recorder: locals are destroyed in reverse order, so the recorder and the
// callback that refers to this object go first.
struct Finished {
    std::string path;
    int calls = 0;
    ~Finished() {
        // The overload with an error code does not throw when the file cannot be removed; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

RecorderSettings settingsFor(int width, int height, Finished& finished) {
    RecorderSettings s;
    s.width = width;
    s.height = height;
    // The callback keeps a reference, so the Finished passed in must outlive the recorder. Calls
    // are counted rather than flagged, which lets a test notice a file reported twice.
    s.onFinished = [&finished](const std::string& path) {
        finished.path = path;
        ++finished.calls;
    };
    return s;
}

// One flat colour per index, so neighbouring frames differ: index 3 gives red 21 and blue 240. The
// casts wrap at 256, so high indices still give valid colours.
std::unique_ptr<engine::Texture> frame(int width, int height, int index) {
    auto t = std::make_unique<engine::Texture>(width, height);
    t->fill({static_cast<uint8_t>(index * 7), 128, static_cast<uint8_t>(255 - index * 5), 255});
    return t;
}

// Stereo buffers of a 440 Hz tone covering [from, to) seconds, committed from a thread of their own
// as a microphone would.
void commitTone(Mp4Recorder& recorder, double from, double to, long long origin) {
    // The thread borrows the caller's variables by reference. That holds because it is joined
    // before the function returns, which also means all the sound is committed by the time a test
    // calls finish.
    std::thread microphone([&] {
        std::vector<float> buffer(2048);
        // The index counts samples from time zero, not from the start of this tone, so it gives
        // both the phase and the timestamp, and it may be negative. Buffers are committed whole,
        // so the tone can run up to 1023 samples past its end: 0 to 3 seconds is 132300 samples,
        // sent as 130 buffers or 133120 samples.
        for (long long first = std::llround(from * RATE); first < std::llround(to * RATE); first += 1024) {
            for (int i = 0; i < 1024; ++i) {
                const float v =
                    0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(first + i) / RATE));
                // Left and right are interleaved and equal, so 2048 floats hold 1024 moments and
                // mixing down to mono keeps the tone.
                buffer[2 * i] = buffer[2 * i + 1] = v;
            }
            // Multiplying before dividing keeps the time in whole nanoseconds without drift from
            // buffer to buffer: sample 1024 stands at 23,219,954 ns.
            recorder.commitSamples(buffer, origin + first * 1'000'000'000LL / RATE);
        }
    });
    microphone.join();
}

// Frame i carries the time origin + i * step, and the whole run is committed in a burst without
// waiting for real time to pass.
void commitFrames(Mp4Recorder& recorder, int width, int height, int count, long long step, long long origin = 0) {
    for (int i = 0; i < count; ++i) recorder.commitFrame(*frame(width, height, i), origin + i * step);
}

// A queue long enough for every frame a test commits at once, so none is dropped however busy
// the machine is; the dropping itself has a test of its own.
std::unique_ptr<Mp4Recorder> recorderFor(int width, int height, Finished& finished) {
    // The largest burst the tests send through this helper is 90 frames, well below the 200 given
    // here. Raise it if a test commits more.
    return std::make_unique<FfmpegMp4Recorder>(settingsFor(width, height, finished), 200);
}

// The report is awaited by running frames after finishWriting. The result is false when no
// callback came within the limit, so tests assert on it before they touch the path.
bool finish(Mp4Recorder& recorder, Finished& finished) {
    recorder.finishWriting();
    return runFramesUntil([&] { return finished.calls > 0; }, 30);
}

}  // namespace

TEST(Mp4Recorder, AFinishedRecordingIsH264AndAacInStepWithItsTimestamps) {
    Finished finished;
    auto recorder = recorderFor(101, 57, finished);
    // Starting five seconds in shows that the file's time counts from the first frame: the start
    // times checked below must still be near zero.
    const long long origin = 5'000 * MS;  // a clock that has run for a while
    commitFrames(*recorder, 101, 57, 90, 1'000'000'000LL / 30, origin);
    commitTone(*recorder, 0, 3.0, origin);
    ASSERT_TRUE(finish(*recorder, finished));
    EXPECT_EQ(finished.calls, 1);
    ASSERT_TRUE(std::filesystem::exists(finished.path));

    auto info = probe(finished.path);
    ASSERT_TRUE(info.contains("format")) << "ffprobe cannot read " << finished.path;
    // For this container ffprobe gives a comma-separated list of format names, hence the search
    // instead of a comparison.
    EXPECT_NE(info["format"].value("format_name", "").find("mp4"), std::string::npos);
    ASSERT_EQ(info["streams"].size(), 2u);
    const auto* video = testing_support::stream(info, "video");
    const auto* audio = testing_support::stream(info, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
    // yuv420p stores one colour sample for each 2 by 2 block of pixels, so both sides must be
    // even: 101 by 57 becomes 102 by 58.
    EXPECT_EQ((*video)["width"], 102) << "odd sizes are padded to even";
    EXPECT_EQ((*video)["height"], 58);
    // ffprobe writes frame counts and sample rates as JSON strings, but widths and channel counts
    // as numbers, and the expected values follow that.
    EXPECT_EQ((*video)["nb_read_frames"], "90");
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "44100");
    EXPECT_EQ((*audio)["channels"], 2);

    // The last of the 90 frames starts at 89/30 s and is shown for another 1/30 s, which makes 3.0
    // s; five percent allows 0.15 s either way.
    const double committed = 90.0 / 30.0;  // first to last frame, plus the last frame's time
    EXPECT_NEAR(testing_support::number(info["format"], "duration"), committed, committed * 0.05);
    const double videoLength = testing_support::number(*video, "duration");
    const double audioLength = testing_support::number(*audio, "duration");
    EXPECT_NEAR(videoLength, committed, committed * 0.05);
    EXPECT_NEAR(audioLength, videoLength, 0.1) << "sound and picture end together";
    EXPECT_NEAR(testing_support::number(*video, "start_time"), 0, 0.05);
    EXPECT_NEAR(testing_support::number(*audio, "start_time"), 0, 0.05);
}

TEST(Mp4Recorder, TimestampsNotTheNominalRateGiveTheTiming) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);  // nominally 30 fps
    // Twenty frames numbered at the nominal 30 fps would last about 0.67 s, while their timestamps
    // put the last one at 3.8 s, so the two ways of timing cannot be confused.
    commitFrames(*recorder, 64, 48, 20, 200 * MS);  // 5 fps
    ASSERT_TRUE(finish(*recorder, finished));
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["nb_read_frames"], "20");
    // The span runs from the first frame's start to the last one's. The bounds, 3.61 s and 4.2 s,
    // leave open whether the last frame lasts a nominal frame or a full 0.2 s step.
    const double span = 19 * 0.2;
    EXPECT_GT(testing_support::number(*video, "duration"), span * 0.95);
    EXPECT_LT(testing_support::number(*video, "duration"), (span + 0.2) * 1.05);
}

TEST(Mp4Recorder, UnevenlySpacedFramesEachStandAtTheirTimestampAndTheLastLastsOneFrame) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);
    // A steady start, then a frame loop that stalls twice just before the end.
    std::vector<long long> at;
    // Ten frames run from 0 to 0.3 s, then come two gaps of a second each and one more frame 33 ms
    // after the second stall.
    for (int i = 0; i < 10; ++i) at.push_back(i * 1'000'000'000LL / 30);
    for (long long t : {1'300 * MS, 2'300 * MS, 2'333 * MS}) at.push_back(t);
    for (size_t i = 0; i < at.size(); ++i) recorder->commitFrame(*frame(64, 48, static_cast<int>(i)), at[i]);
    ASSERT_TRUE(finish(*recorder, finished));
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["nb_read_frames"], std::to_string(at.size()));
    // The end is start plus duration, expected at 2.366 s within half a frame. Giving the last
    // frame the average gap of about 0.19 s would end near 2.53 s and fail.
    const double end = testing_support::number(*video, "start_time") + testing_support::number(*video, "duration");
    EXPECT_NEAR(end, 2.333 + 1 / 30.0, 1 / 60.0) << "the picture lasts until the newest frame plus one frame";
    const std::vector<double> shownAt = testing_support::frameTimes(finished.path);
    // The counts must agree first, since the loop below pairs shown times with committed ones by
    // index.
    ASSERT_EQ(shownAt.size(), at.size());
    // Two milliseconds leave room for rounding to the file's time units, yet are far less than the
    // 33 ms between neighbouring frames.
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(shownAt[i], at[i] / 1e9, 0.002) << "frame " << i;
    const auto* audio = testing_support::stream(info, "audio");
    ASSERT_TRUE(audio);
    EXPECT_NEAR(testing_support::number(*audio, "duration"), end, 0.1) << "sound and picture end together";
}

TEST(Mp4Recorder, SoundLandsWhereItsTimestampsPutIt) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);
    // Sixty frames make a picture of two seconds from time zero, which the tones are placed
    // against.
    commitFrames(*recorder, 64, 48, 60, 1'000'000'000LL / 30);
    // Sound from before the first frame is cut; a microphone that starts late leaves silence.
    commitTone(*recorder, -0.5, -0.1, 0);
    // This tone starts a second into the picture, with nothing committed for the second before it.
    // Were buffers merely joined end to end, the earlier tone would be heard at once.
    commitTone(*recorder, 1.0, 2.0, 0);
    ASSERT_TRUE(finish(*recorder, finished));
    const auto sound = testing_support::decodeSound(finished.path);
    // Guards the loop further down, which reads samples up to 1.8 s without checking the size
    // again.
    ASSERT_GT(sound.size(), static_cast<size_t>(RATE * 1.9));
    // Starting at the size makes a silent track look as if its tone began at the very end, near 2
    // s, so the check for one second fails instead of passing by accident.
    size_t firstLoud = sound.size();
    for (size_t i = 0; i < sound.size(); ++i)
        if (std::abs(sound[i]) > 0.05f) {
            firstLoud = i;
            break;
        }
    EXPECT_NEAR(static_cast<double>(firstLoud) / RATE, 1.0, 0.05) << "the tone begins at one second";
    float loudest = 0;
    // The window lies well inside the tone, away from both edges. The committed peak is 0.3;
    // asking for 0.2 leaves room for what lossy coding changes.
    for (size_t i = static_cast<size_t>(RATE * 1.2); i < static_cast<size_t>(RATE * 1.8); ++i)
        loudest = std::max(loudest, std::abs(sound[i]));
    EXPECT_GT(loudest, 0.2f);
}

TEST(Mp4Recorder, WithoutAnySoundTheTrackIsSilentAndSpansThePicture) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);
    // Only pictures are committed, 1.5 s of them; the sound track has to exist and have the same
    // length all the same.
    commitFrames(*recorder, 64, 48, 45, 1'000'000'000LL / 30);
    ASSERT_TRUE(finish(*recorder, finished));
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    const auto* audio = testing_support::stream(info, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_NEAR(testing_support::number(*audio, "duration"), testing_support::number(*video, "duration"), 0.1);
    // Silence is tested against a small threshold and not exact zero, because the samples have
    // been through a lossy encoder and decoder.
    for (float v : testing_support::decodeSound(finished.path)) ASSERT_LT(std::abs(v), 1e-3f);
}

// A stepped clock (a headless run) has nobody waiting in real time: the same burst keeps every
// frame, so the video lasts what was recorded however far behind the encoder is.
TEST(Mp4Recorder, AStepWiseRecorderWaitsForRoomAndKeepsEveryFrame) {
    Finished finished;
    // With room for only two waiting frames and sixty large ones committed at once, keeping every
    // frame means that commitFrame has to wait for space.
    FfmpegMp4Recorder recorder(settingsFor(1080, 1920, finished), 2, FramePolicy::KeepEvery);
    const int committed = 60;
    engine::Texture picture(1080, 1920);
    for (int i = 0; i < committed; ++i) {
        std::memset(picture.pixels().data(), 2 * i, picture.pixels().size());
        recorder.commitFrame(picture, i * 1'000'000'000LL / 30);
    }
    ASSERT_TRUE(finish(recorder, finished));
    EXPECT_EQ(recorder.droppedFrames(), 0);
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ(std::stol((*video)["nb_read_frames"].get<std::string>()), committed);
    // The expected length is 2.0 s. Half a frame of tolerance means that a recording even one
    // frame short would be noticed.
    EXPECT_NEAR(testing_support::number(*video, "duration"), committed / 30.0, 0.5 / 30);
}

TEST(Mp4Recorder, AFullQueueDropsTheOldestFramesCountsThemAndKeepsTheNewest) {
    Finished finished;
    FfmpegMp4Recorder recorder(settingsFor(1080, 1920, finished), 2);
    // The highest grey is 2 * 119 = 238, which still fits a byte. More than 128 frames would wrap
    // and give two frames the same grey.
    const int committed = 120;
    // Frame i is grey 2·i, so the file tells which frames it kept.
    engine::Texture picture(1080, 1920);
    // One texture is overwritten for all the frames, so the test counts on the recorder being done
    // with its pixels when commitFrame returns; otherwise the greys read back would not match
    // their frames.
    for (int i = 0; i < committed; ++i) {
        std::memset(picture.pixels().data(), 2 * i, picture.pixels().size());
        recorder.commitFrame(picture, i * 1'000'000'000LL / 30);  // a burst faster than any encoder
    }
    ASSERT_TRUE(finish(recorder, finished));
    // How many frames are dropped depends on the speed of the machine, so only the fact is checked
    // here. Everything below is worked out from the frames found in the file.
    EXPECT_GT(recorder.droppedFrames(), 0);
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    ASSERT_TRUE(video);
    const long kept = std::stol((*video)["nb_read_frames"].get<std::string>());
    // Each committed frame is either in the file or in the dropped count, so none disappears
    // unreported.
    EXPECT_EQ(kept + recorder.droppedFrames(), committed);

    // The grey level is read from the luma the file holds (limited range, 16 to 235), sampled
    // without filtering: the default shrinking filter and a conversion back to RGB each move a
    // flat grey by a level or two, enough to misread a frame's index.
    const std::string tiny = testing_support::runAndRead(
        "ffmpeg -v error -i '" + finished.path +
        "' -fps_mode passthrough -vf scale=4:4:flags=neighbor -f rawvideo -pix_fmt yuv420p - 2>/dev/null");
    // A 4 by 4 picture in yuv420p is 16 bytes of luma followed by two colour planes of 2 by 2, 24
    // bytes in all.
    constexpr size_t tinyBytes = 4 * 4 + 2 * 2 * 2;
    // An exact size proves one output picture per kept frame, which the fixed stride in the loop
    // below relies on.
    ASSERT_EQ(tiny.size(), static_cast<size_t>(kept) * tinyBytes);
    std::vector<int> indices;
    for (long f = 0; f < kept; ++f) {
        // The first byte of each picture is the luma of its top-left pixel; one is enough because
        // the frame is a flat grey. The cast keeps values above 127 from turning negative.
        const double luma = static_cast<uint8_t>(tiny[static_cast<size_t>(f) * tinyBytes]);
        // Undoes the limited range and then the factor of two. Frame 50 has grey 100, stored as
        // luma 102: (102 - 16) * 255 / 219 / 2 is 50.07, which rounds to 50. Neighbouring frames
        // are about 1.7 luma levels apart, so rounding by one level still finds the right index.
        indices.push_back(static_cast<int>(std::lround((luma - 16) * 255 / 219 / 2)));
    }
    EXPECT_EQ(indices.back(), committed - 1) << "the newest frame is never the one dropped";
    for (size_t f = 1; f < indices.size(); ++f)
        EXPECT_GT(indices[f], indices[f - 1]) << "frames stay in order, each once";
    // The earliest frames may be among those dropped, so the start of time is taken from the file
    // rather than assumed to be frame 0.
    const int firstKept = indices.front();

    // Time starts at the first frame kept, and every kept frame is shown at its own timestamp,
    // whatever was dropped before it.
    const std::vector<double> shownAt = testing_support::frameTimes(finished.path);
    ASSERT_EQ(shownAt.size(), indices.size());
    for (size_t f = 0; f < indices.size(); ++f)
        EXPECT_NEAR(shownAt[f], (indices[f] - firstKept) / 30.0, 0.002)
            << "kept frame " << f << " is frame " << indices[f];

    // The picture lasts until the newest frame's timestamp plus one frame.
    const double frameSeconds = 1 / 30.0;
    // If frame 0 was kept, the end is 119/30 + 1/30 = 4.0 s; each frame dropped ahead of the first
    // kept one brings it 1/30 s earlier.
    const double end = testing_support::number(*video, "start_time") + testing_support::number(*video, "duration");
    EXPECT_NEAR(end, (committed - 1 - firstKept) / 30.0 + frameSeconds, frameSeconds / 2)
        << "kept " << kept << " from frame " << firstKept << ", start "
        << testing_support::number(*video, "start_time");
}

TEST(Mp4Recorder, FramesFromItsRenderTargetStayUpright) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);
    auto target = recorder->acquireFrame();
    ASSERT_EQ(target->width(), 64);
    ASSERT_EQ(target->height(), 48);
    EXPECT_EQ(recorder->acquireFrame(), target) << "one target, reused";
    auto colour = target->colorTexture();
    // Row 0 of a texture is the bottom one: the lower 24 rows are blue and the upper 24 red. A
    // decoded picture starts with its top row, so a recorder that did not turn the rows round
    // would show blue on top.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            colour->setPixel32(x, y, y < 24 ? engine::Color32{0, 0, 255, 255} : engine::Color32{255, 0, 0, 255});
    for (int i = 0; i < 10; ++i) recorder->commitFrame(*target, i * 1'000'000'000LL / 30);
    ASSERT_TRUE(finish(*recorder, finished));
    const std::string rgb = testing_support::decodeFirstPicture(finished.path);
    // The size is checked before the lambda below takes raw pointers into the string.
    ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
    // Gives the red, green and blue bytes of one pixel, counted from the top: column 32 of row 4
    // starts at byte (4 * 64 + 32) * 3 = 864.
    auto at = [&](int x, int rowFromTop) {
        return reinterpret_cast<const uint8_t*>(rgb.data()) + (rowFromTop * 64 + x) * 3;
    };
    // Rows 4 and 44 lie far from the colour border at row 24, where colour blurs, and the limits
    // 200 and 60 allow for lossy coding.
    EXPECT_GT(at(32, 4)[0], 200) << "the top of the picture is red";
    EXPECT_LT(at(32, 4)[2], 60);
    EXPECT_GT(at(32, 44)[2], 200) << "the bottom is blue";
    EXPECT_LT(at(32, 44)[0], 60);
}

TEST(Mp4Recorder, ARecordingThatCannotBeMadeFailsCleanly) {
    struct Case {
        const char* what;
        int width, height;
        int frames;
        const char* logged;
    };
    const Case cases[] = {
        {"no size", 0, 48, 3, "Recording failed: unusable video size"},
        {"no frames", 64, 48, 0, "Recording failed: no frames were recorded"},
    };
    for (const Case& c : cases) {
        // A new sink for each case, attached before the recorder exists and removed at the end of
        // the pass, so a message from one case cannot satisfy the next.
        auto capture = engine::CaptureLogSink::attach();
        Finished finished;
        std::string path;
        {
            FfmpegMp4Recorder recorder(settingsFor(c.width, c.height, finished));
            // The path is copied while the recorder lives, because the check for a leftover file
            // comes after it is destroyed.
            path = recorder.path();
            for (int i = 0; i < c.frames; ++i) recorder.commitFrame(*frame(64, 48, i), i * 33 * MS);
            // Sound is committed in both cases, so the second one shows that sound without a
            // single picture does not make a recording.
            recorder.commitSamples(std::vector<float>(2048, 0.1f), 0);
            // The recorder is destroyed right after this call, with no wait for a result, so the
            // log and the disk must be settled by the time the destructor returns or within the
            // short run of frames below.
            recorder.finishWriting();
        }
        // Runs frames for a moment so that a callback sent by mistake would have the chance to
        // arrive before the count is checked.
        testing_support::runFramesFor(0.05);
        EXPECT_EQ(finished.calls, 0) << c.what << ": a failure is never reported as a finished file";
        EXPECT_TRUE(capture->contains(c.logged)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what << ": no half-made file is left behind";
        engine::Log::removeSink(capture);
    }
}

TEST(Mp4Recorder, ARecorderDroppedBeforeFinishingIsDiscarded) {
    Finished finished;
    std::string path;
    {
        FfmpegMp4Recorder recorder(settingsFor(64, 48, finished));
        path = recorder.path();
        // Frames are committed but finishWriting is not called, so destroying the recorder at the
        // end of this block is what has to discard the file.
        for (int i = 0; i < 10; ++i) recorder.commitFrame(*frame(64, 48, i), i * 33 * MS);
    }
    testing_support::runFramesFor(0.05);
    EXPECT_EQ(finished.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

namespace {

// Niceness of each thread of this process, by thread id.
std::map<std::string, int> threadNiceness() {
    std::map<std::string, int> out;
    // Linux keeps a niceness for each thread, so every entry under task is read instead of the
    // single stat file of the process.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command name in parentheses: state is field 3, nice field 19.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        // Each read replaces the last, so after the loop the string holds field 19.
        for (int i = 3; i <= 19 && fields >> field; ++i) {}
        if (!field.empty()) out[task.path().filename().string()] = std::stoi(field);
    }
    return out;
}

}  // namespace

// The frame loop comes first: every thread a recording starts (its worker, the encoder's, the
// conversion's) runs at a lower priority than the thread that made the recorder, so encoding
// catches up in the loop's idle time instead of delaying its frames.
TEST(Mp4Recorder, EveryThreadOfARecordingYieldsToTheFrameLoop) {
    // Taken before the recorder is made, so that any thread id not in this map can be counted as
    // started by the recording.
    const auto before = threadNiceness();
    const int loop = before.at(std::to_string(::gettid()));
    Finished finished;
    auto recorder = recorderFor(640, 480, finished);
    commitFrames(*recorder, 640, 480, 3, 1'000'000'000LL / 30);
    std::map<std::string, int> started;
    // Threads start in their own time, so the test looks every 10 ms, up to 200 times or about two
    // seconds. The map is rebuilt on each look, which leaves out threads that have ended and takes
    // the current niceness of the others.
    for (int tries = 0; tries < 200 && started.size() < 3; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started.clear();
        for (const auto& [tid, nice] : threadNiceness())
            if (!before.contains(tid)) started[tid] = nice;
    }
    ASSERT_GE(started.size(), 3u) << "the worker, the encoder's thread and x264's";
    // A higher nice value means a lower priority, hence greater than the loop's.
    for (const auto& [tid, nice] : started) EXPECT_GT(nice, loop) << "thread " << tid;
    EXPECT_EQ(threadNiceness().at(std::to_string(::gettid())), loop) << "the frame loop keeps its own priority";
    ASSERT_TRUE(finish(*recorder, finished));
}

TEST(Mp4Recorder, TheRegistryMakesRecordersWithTheBoundFactory) {
    Finished finished;
    Services::bind<RecorderFactory>(std::make_shared<FfmpegRecorderFactory>());
    auto real = Services::recorder(settingsFor(64, 48, finished));
    EXPECT_NE(dynamic_cast<FfmpegMp4Recorder*>(real.get()), nullptr);
    // Destroyed unfinished while its own factory is still bound; the same Finished then serves the
    // fake, which must be the only one to report to it.
    real.reset();

    auto factory = std::make_shared<FakeRecorderFactory>();
    factory->finishedPath = "/tmp/recorded.mp4";
    // Binding again replaces the first factory, so the next recorder comes from the fake.
    Services::bind<RecorderFactory>(factory);
    auto fake = Services::recorder(settingsFor(32, 24, finished));
    ASSERT_EQ(factory->created.size(), 1u);
    fake->acquireFrame();
    // The call was made through the recorder handed out and is counted through the factory's list,
    // which shows that both are the same object.
    EXPECT_EQ(factory->created[0]->acquireCount(), 1) << "the recorder handed out is the one the factory shows";
    EXPECT_EQ(factory->created[0]->settings.width, 32);
    fake->commitFrame(*frame(32, 24, 1), 5);
    fake->finishWriting();
    // The fake's report is expected within a single frame after finishWriting.
    testing_support::runFrame();
    EXPECT_EQ(finished.path, "/tmp/recorded.mp4");
    EXPECT_EQ(factory->created[0]->frames().size(), 1u);
    finished.path.clear();  // not a file of ours
}

// A microphone that runs ahead of the recording's clock (a stepped run drawing its frames slower
// than real time hears more than the frames span) must not make the video outlast its pictures.
TEST(Mp4Recorder, SoundBeyondTheNewestPictureIsLeftOutOfTheVideo) {
    Finished finished;
    auto recorder = recorderFor(64, 48, finished);
    // The pictures span exactly one second while the tone goes on for half a second more; that
    // half second must not reach the file.
    commitFrames(*recorder, 64, 48, 30, 1'000'000'000LL / 30);
    commitTone(*recorder, 0, 1.5, 0);
    ASSERT_TRUE(finish(*recorder, finished));
    auto info = probe(finished.path);
    const auto* video = testing_support::stream(info, "video");
    const auto* audio = testing_support::stream(info, "audio");
    ASSERT_TRUE(video && audio);
    const double pictures = testing_support::number(*video, "duration");
    EXPECT_NEAR(pictures, 1.0, 1 / 60.0);
    // AAC stores sound in packets of 1024 samples, so the track can end only at a packet boundary:
    // up to 1024 / 44100 s, about 23 ms, from the last picture.
    EXPECT_NEAR(testing_support::number(*audio, "duration"), pictures, 1024.0 / RATE);
    // The length of the whole file follows its longest track, so it would show any extra sound
    // too.
    EXPECT_NEAR(testing_support::number(info["format"], "duration"), pictures, 1024.0 / RATE);
}
