// The map mode of the whole app, headless at 1080 x 1920 with the renderer, on fake device
// services (the tile source answers at once with no image, so the map draws its street grid).
//
// EnterMapMode_10000Records: 10,000 saved records far from the user (none restored in the AR
// view), the time from the switch to map mode until its first frame is drawn: every record
// gets a pin. Counter enter_s (target under 0.5).
//
// Pan_1000Pins: 1,000 pins over a 3 km square, the map at zoom 15 on them, one finger dragging
// it back and forth (12 pixels a frame) for 300 frames. Counters pan_frame_ms (the mean whole
// frame: logic and render), pan_worst_frame_ms, and logic_ms. Target: under 16.7 ms a frame on
// two cores (run with taskset -c 0,1).
//
// Each case runs in a child process of its own: the app's state is static.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/GpuContext.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "qz/assets/Manifest.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/device/fake/FakeAnalytics.h"
#include "services/device/fake/FakePermissions.h"
#include "services/device/fake/FakeSocialSdk.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/StreetMap.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 60.0f;
constexpr int WIDTH = 1080, HEIGHT = 1920;
constexpr float USER_LAT = 40.0f, USER_LON = -70.0f;  // far from every photo
constexpr float PHOTOS_LAT = 43.5f, PHOTOS_LON = -77.25f;

struct FrameMarks {
    Clock::time_point updatesDone, renderDone;
} marks;

double frameSeconds(double* logic = nullptr) {
    const auto start = Clock::now();
    engine::Input::beginFrame(DT);
    engine::FrameLoop::tick(DT);
    const double all = std::chrono::duration<double>(Clock::now() - start).count();
    if (logic) *logic = all - std::chrono::duration<double>(marks.renderDone - marks.updatesDone).count();
    return all;
}

std::string uidOf(int i) {
    char uid[32];
    std::snprintf(uid, sizeof uid, "2026-%02d-%02dT%02d:%02d:%02d%d", 1 + i / 20000 % 12, 1 + i / 720 % 28, i / 60 % 12,
                  i % 60, i / 3 % 60, 1 + i % 9);
    return uid;
}

// Records on a grid with `step` degrees between neighbours, from the photos' corner.
void seed(int records, float step) {
    PlayerData::photos.clear();
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(records)))));
    for (int i = 0; i < records; ++i) {
        auto record = std::make_shared<PhotoData>();
        record->uid = uidOf(i);
        record->position = glm::vec3(0, 0, 2);
        record->latitude = PHOTOS_LAT + step * static_cast<float>(i % side);
        record->longitude = PHOTOS_LON + step * static_cast<float>(i / side);
        PlayerData::photos.push_back(record);
    }
    PlayerData::flagAcceptedEULA = true;
    PlayerData::flagCaptureTutorial = PlayerData::flagAddPhotoTutorial = PlayerData::flagCameraTutorial = false;
    PlayerData::flagMapTutorial = PlayerData::flagPreviewTutorial = PlayerData::flagSelectTutorial = false;
    PlayerData::Save();
    engine::PreferenceStore::save();
    PlayerData::photos.clear();
}

struct Figures {
    double enterS = 0, panFrameMs = 0, panWorstFrameMs = 0, logicMs = 0;
    double pins = 0;
    int ok = 0;
};

enum class Case { Enter10000, Pan1000 };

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
    engine::FrameLoop::addSystem(engine::FrameStage::AfterUpdate, [] { marks.updatesDone = Clock::now(); });
    engine::FrameLoop::addSystem(engine::FrameStage::Render, [] { marks.renderDone = Clock::now(); });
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
    ConstantsApp::CURRENT_LATITUDE = USER_LAT;
    ConstantsApp::CURRENT_LONGITUDE = USER_LON;

    const int records = c == Case::Enter10000 ? 10000 : 1000;
    // 0.001 degrees is about 110 m: at zoom 15 the pins stand apart, some forty of them in view.
    seed(records, c == Case::Enter10000 ? 0.01f : 0.001f);

    bool introClosed = false;
    struct Listener {
        bool* closed;
        void onFlow(FLOW_EVENT e) {
            if (e == FLOW_EVENT::INTRO_CLOSE) *closed = true;
        }
    } listener{&introClosed};
    ConstantsEvent::eventFlow.subscribe(&listener, &Listener::onFlow);
    engine::SceneManager::loadScene(Manifest::Scene::init);
    ar->setState(services::ArSessionState::Tracking);
    for (int i = 0; i < 1200 && !introClosed; ++i) frameSeconds();
    ConstantsEvent::eventFlow.unsubscribe(&listener, &Listener::onFlow);
    if (!introClosed || PlayerData::photos.size() != static_cast<size_t>(records)) return out;
    for (int i = 0; i < 30; ++i) frameSeconds();

    // The map opens on the middle of the photos.
    QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, PlayerData::photos[static_cast<size_t>(records / 2 + 15)]->uid);
    const auto start = Clock::now();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    frameSeconds();
    out.enterS = std::chrono::duration<double>(Clock::now() - start).count();
    for (int i = 0; i < 60; ++i) frameSeconds();  // the glide

    if (c == Case::Pan1000) {
        constexpr int FRAMES = 300;
        glm::vec2 finger(540, 700);
        engine::Input::beginFrame(DT);
        engine::Input::fingerDown(0, finger);
        engine::FrameLoop::tick(DT);
        double total = 0, logicTotal = 0;
        for (int i = 0; i < FRAMES; ++i) {
            // Up the screen for a second, then back: the map is moving every frame.
            finger.y += (i / 60) % 2 == 0 ? 12.0f : -12.0f;
            const auto begin = Clock::now();
            engine::Input::beginFrame(DT);
            engine::Input::fingerMove(0, finger);
            engine::FrameLoop::tick(DT);
            const double all = std::chrono::duration<double>(Clock::now() - begin).count();
            total += all;
            logicTotal += all - std::chrono::duration<double>(marks.renderDone - marks.updatesDone).count();
            out.panWorstFrameMs = std::max(out.panWorstFrameMs, all * 1000);
        }
        engine::Input::beginFrame(DT);
        engine::Input::fingerUp(0, finger);
        engine::FrameLoop::tick(DT);
        out.panFrameMs = total / FRAMES * 1000;
        out.logicMs = logicTotal / FRAMES * 1000;
    }
    out.pins = records;
    out.ok = 1;
    return out;
}

void measure(benchmark::State& state, Case c) {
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
            state.SkipWithError("the app did not reach map mode (or has no GPU context)");
            return;
        }
        state.counters["records"] = f.pins;
        if (c == Case::Enter10000) {
            state.SetIterationTime(f.enterS);
            state.counters["enter_s"] = f.enterS;
        } else {
            state.SetIterationTime(f.panFrameMs / 1000);
            state.counters["pan_frame_ms"] = f.panFrameMs;
            state.counters["pan_worst_frame_ms"] = f.panWorstFrameMs;
            state.counters["logic_ms"] = f.logicMs;
        }
    }
}

void BM_MapMode_EnterWith10000Records(benchmark::State& state) { measure(state, Case::Enter10000); }
BENCHMARK(BM_MapMode_EnterWith10000Records)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MapMode_PanWith1000Pins(benchmark::State& state) { measure(state, Case::Pan1000); }
BENCHMARK(BM_MapMode_PanWith1000Pins)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
