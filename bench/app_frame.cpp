// The whole app's frame, headless at 1080 x 1920, as the controller runs it: the screen manager,
// the per-frame events, the world and every component, then the renderer. Product logic (every
// update, no rendering) and render time are reported apart: the time between the end of the
// frame's updates and the end of the render stage is the render time, the rest of the frame is
// logic. Cases: 100 restored photos in capture mode, 1,000 pins in map mode, and the start-up
// from the start scene to the camera HUD with 10,000 saved records (100 of them near the user,
// restored with their screen-sized pictures, and once without the picture files); the start-up
// is reported without its frames' rendering (and, as a counter, with it), so the scene's
// one-second intro, which is only frames waiting, costs nearly nothing. The restored pictures
// are decoded in the background after that: the time until the last is in, and the longest
// frame meanwhile, are counters too.
// Targets: logic under 1 ms per frame with 100 photos; start-up under 0.5 s.
//
// Each case runs in a child process of its own, since the app's state is static and a start-up
// is only a start-up once per process; the child reports its figures through a pipe.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "qz/assets/Manifest.h"
#include "screens/ScreenManager.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/device/fake/FakeAnalytics.h"
#include "services/device/fake/FakePermissions.h"
#include "services/device/fake/FakeSocialSdk.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;
constexpr int WIDTH = 1080, HEIGHT = 1920;
constexpr float USER_LAT = 43.5f, USER_LON = -77.25f;
constexpr int NEAR_PHOTOS = 100;

// Where each frame's updates end and its render stage ends, for splitting the frame.
struct FrameMarks {
    Clock::time_point updatesDone, renderDone;
};
FrameMarks marks;

void installMarks() {
    // Added after the renderer's own systems, so these run after the audio mixer and after the
    // render respectively.
    engine::FrameLoop::addSystem(engine::FrameStage::AfterUpdate, [] { marks.updatesDone = Clock::now(); });
    engine::FrameLoop::addSystem(engine::FrameStage::Render, [] { marks.renderDone = Clock::now(); });
}

struct Split {
    double logic = 0, render = 0;  // seconds
};

Split frame() {
    const auto start = Clock::now();
    engine::Input::beginFrame(DT);
    engine::FrameLoop::tick(DT);
    const auto end = Clock::now();
    const double render = std::chrono::duration<double>(marks.renderDone - marks.updatesDone).count();
    return {std::chrono::duration<double>(end - start).count() - render, render};
}

// One screen-sized picture for the near photos, made once and linked into each child's folder.
const std::string& sharedPicture() {
    static testing_support::TempDir dir;
    static const std::string path = [] {
        engine::Texture picture(WIDTH, HEIGHT, engine::TextureFormat::RGB24);
        auto& px = picture.pixels();
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        const std::string file = dir.file("photo.png");
        engine::saveImageFile(picture, file);
        return file;
    }();
    return path;
}

// Saved records: the first NEAR_PHOTOS within 10 m of the user (with their pictures), the rest
// spread far away. The agreement is accepted and the tutorials seen, as on a second visit.
void seed(int records, bool pictures) {
    PlayerData::photos.clear();
    for (int i = 0; i < records; ++i) {
        auto record = std::make_shared<PhotoData>();
        char uid[32];
        std::snprintf(uid, sizeof uid, "2026-%02d-%02dT%02d:%02d:%02d%d", 1 + i / 20000 % 12, 1 + i / 720 % 28,
                      i / 60 % 12, i % 60, i / 3 % 60, 1 + i % 9);
        record->uid = uid;
        const bool near = i < NEAR_PHOTOS;
        record->position = glm::vec3(static_cast<float>(i % 10) - 5, 0, 2 + static_cast<float>(i / 10 % 10));
        record->latitude =
            near ? USER_LAT + static_cast<float>(i % 10) * 0.00001f : USER_LAT + 0.01f * static_cast<float>(i % 97);
        record->longitude = near ? USER_LON + static_cast<float>(i / 10 % 10) * 0.00001f
                                 : USER_LON + 0.01f * static_cast<float>(i % 89);
        PlayerData::photos.push_back(record);
        if (near && pictures) {
            std::error_code ec;
            std::filesystem::create_hard_link(
                sharedPicture(), engine::DataFolders::join(engine::DataFolders::persistent(), record->uid + ".png"),
                ec);
            if (ec)
                std::filesystem::copy_file(
                    sharedPicture(), engine::DataFolders::join(engine::DataFolders::persistent(), record->uid + ".png"),
                    ec);
        }
    }
    PlayerData::flagAcceptedEULA = true;
    PlayerData::flagCaptureTutorial = PlayerData::flagAddPhotoTutorial = PlayerData::flagCameraTutorial = false;
    PlayerData::flagMapTutorial = PlayerData::flagPreviewTutorial = PlayerData::flagSelectTutorial = false;
    PlayerData::Save();
    engine::PreferenceStore::save();
    PlayerData::photos.clear();
}

struct Started {
    double seconds = 0, withRendering = 0;
    int frames = 0;
    bool ok = false;
};

// From the start scene to the HUD: the controller loads the saved state, the AR scene loads and
// tracks, the intro passes (the agreement was accepted) and the world restores the near photos.
Started startApp(std::shared_ptr<services::FakeArSession>& ar) {
    bool introClosed = false;
    struct Listener {
        bool* closed;
        void onFlow(FLOW_EVENT e) {
            if (e == FLOW_EVENT::INTRO_CLOSE) *closed = true;
        }
    } listener{&introClosed};
    ConstantsEvent::eventFlow.subscribe(&listener, &Listener::onFlow);
    Started s;
    const auto start = Clock::now();
    engine::SceneManager::loadScene(Manifest::Scene::init);
    s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ar->setState(services::ArSessionState::Tracking);
    while (!introClosed && s.frames < 1200) {
        const auto before = Clock::now();
        const Split f = frame();
        s.seconds += f.logic;
        s.withRendering += std::chrono::duration<double>(Clock::now() - before).count();
        ++s.frames;
    }
    s.withRendering += std::chrono::duration<double>(Clock::now() - start).count() - s.withRendering;
    ConstantsEvent::eventFlow.unsubscribe(&listener, &Listener::onFlow);
    s.ok = introClosed;
    return s;
}

struct Figures {
    double logicMs = 0, renderMs = 0, startupS = 0, startupWithRenderS = 0;
    // From the start to the last restored picture in, and the longest frame meanwhile.
    double allPicturesInS = 0, worstFrameWhileLoadingMs = 0;
    int frames = 0;
    int ok = 0;
};

enum class Case { Capture100, Map1000, Startup10000, Startup10000WithoutPictures };

Figures runCase(Case c) {
    Figures out;
    testing_support::TempDir data;
    engine::DataFolders::persistent(data.path());
    engine::MainThread::adoptCurrentThread();
    engine::Log::enabled(false);
    auto gpu = engine::GpuContext::createHeadless(WIDTH, HEIGHT);
    if (!gpu) return out;
    engine::Screen::size(WIDTH, HEIGHT);
    engine::Input::deviceOrientation(engine::DeviceOrientation::Portrait);
    installMarks();
    auto ar = std::make_shared<services::FakeArSession>();
    auto location = std::make_shared<services::FakeLocationService>();
    location->moveTo(USER_LAT, USER_LON);
    services::Services::bind<services::ArSession>(ar);
    services::Services::bind<services::LocationService>(location);
    services::Services::bind<services::SocialSdk>(std::make_shared<services::FakeSocialSdk>());
    services::Services::bind<services::Permissions>(std::make_shared<services::FakePermissions>());
    services::Services::bind<services::Analytics>(std::make_shared<services::FakeAnalytics>());
    services::Services::bind<services::Gallery>(std::make_shared<services::FakeGallery>());
    services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
    services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());

    const bool startup = c == Case::Startup10000 || c == Case::Startup10000WithoutPictures;
    seed(startup ? 10000 : c == Case::Map1000 ? 1000 : NEAR_PHOTOS, c != Case::Startup10000WithoutPictures);
    const auto start = Clock::now();
    const Started started = startApp(ar);
    if (!started.ok) return out;
    // The pictures come in on worker threads while the frames go on.
    for (int i = 0; i < 6000 && PhotoManager::PendingPhotoLoads() > 0; ++i) {
        const auto before = Clock::now();
        frame();
        out.worstFrameWhileLoadingMs = std::max(
            out.worstFrameWhileLoadingMs, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    if (PhotoManager::PendingPhotoLoads() > 0) return out;
    frame();  // the elements take their pictures
    out.allPicturesInS = std::chrono::duration<double>(Clock::now() - start).count();
    out.startupS = started.seconds;
    out.startupWithRenderS = started.withRendering;
    out.frames = started.frames;
    if (c == Case::Map1000) ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    for (int i = 0; i < 90; ++i) frame();  // settle: fades, the map glide
    if (!startup) {
        constexpr int MEASURED = 300;
        Split total;
        for (int i = 0; i < MEASURED; ++i) {
            const Split f = frame();
            total.logic += f.logic;
            total.render += f.render;
        }
        out.logicMs = total.logic / MEASURED * 1000;
        out.renderMs = total.render / MEASURED * 1000;
    }
    out.ok = 1;
    return out;
}

void measure(benchmark::State& state, Case c) {
    sharedPicture();
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const Figures f = runCase(c);
            const ssize_t written = write(channel[1], &f, sizeof f);
            _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
        }
        close(channel[1]);
        Figures f;
        const ssize_t got = read(channel[0], &f, sizeof f);
        close(channel[0]);
        waitpid(child, nullptr, 0);
        if (got != static_cast<ssize_t>(sizeof f) || !f.ok) {
            state.SkipWithError("the app did not reach the HUD (or has no GPU context)");
            return;
        }
        if (c == Case::Startup10000 || c == Case::Startup10000WithoutPictures) {
            state.SetIterationTime(f.startupS);
            state.counters["startup_s"] = f.startupS;
            state.counters["startup_with_render_s"] = f.startupWithRenderS;
            state.counters["frames_to_hud"] = f.frames;
            state.counters["all_pictures_in_s"] = f.allPicturesInS;
            state.counters["worst_frame_while_loading_ms"] = f.worstFrameWhileLoadingMs;
        } else {
            state.SetIterationTime(f.logicMs / 1000);
            state.counters["logic_ms"] = f.logicMs;
            state.counters["render_ms"] = f.renderMs;
        }
    }
}

void BM_AppFrame_100PhotosCapture(benchmark::State& state) { measure(state, Case::Capture100); }
BENCHMARK(BM_AppFrame_100PhotosCapture)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AppFrame_1000PinsMap(benchmark::State& state) { measure(state, Case::Map1000); }
BENCHMARK(BM_AppFrame_1000PinsMap)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AppStartupToHud_10000Records(benchmark::State& state) { measure(state, Case::Startup10000); }
BENCHMARK(BM_AppStartupToHud_10000Records)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same start-up with the near photos' picture files missing (each shows the placeholder):
// what the records, the scene and the screens cost without the pictures' decoding.
void BM_AppStartupToHud_10000RecordsWithoutPictures(benchmark::State& state) {
    measure(state, Case::Startup10000WithoutPictures);
}
BENCHMARK(BM_AppStartupToHud_10000RecordsWithoutPictures)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
