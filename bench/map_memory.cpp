// Memory and start-up of a large library, on the real world with fake device services.
//
// MapModeWith1000Photos: 1,000 saved photos of 1080 x 1920 (one PNG of the shared media's
// motorcycle still, scaled to the screen, under 1,000 names), the world started on a headless
// GPU context of the screen's size (the renderer draws every frame, glFinish before the clock
// stops) and switched to map mode, where every photo gets a pin; the frames run on until every
// pin's thumbnail is in. Counters peak_rss_mb: the process's peak resident memory, GPU copies
// included, measured in a process of its own (target under 1,000); longest_frame_ms: the longest
// frame from the switch until the last thumbnail is in and the map has settled.
//
// StartupWith10000Records: 10,000 saved records, from opening the preference store to the HUD
// (the world's scene loaded and the game started), less the scene's one-second intro, which the
// frames step through without waiting. Counter startup_s (target under 0.5).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsApp.h"
#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "photos/SortableDateTime.h"
#include "services/Services.h"
#include "services/camera/fake/FakeArSession.h"
#include "services/gallery/fake/FakeGallery.h"
#include "services/http/fake/FakeHttpClient.h"
#include "services/location/fake/FakeLocationService.h"
#include "services/map/fake/FakeStreetMapService.h"
#include "support/TempDir.h"
#include "world/World.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

// What a child measured: its figure (-1 when it failed) and, where it ran frames, the longest.
struct Measured {
    double value = -1, longestFrameMs = 0;
};

// Runs job in a child process and hands back what it writes; value -1 when it failed.
Measured inChild(Measured (*job)(const std::string&), const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Measured value = job(folder);
        (void)!::write(fds[1], &value, sizeof value);
        std::_Exit(0);
    }
    ::close(fds[1]);
    Measured value;
    if (::read(fds[0], &value, sizeof value) != sizeof value) value = {};
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return value;
}

// Saved records spread over a few kilometres, the user elsewhere, so that the AR scene shows
// none of them and the figures are those of the list and the map.
void saveRecords(const std::string& folder, int count) {
    engine::DataFolders::persistent(folder);
    PhotoList list;
    const auto start = photos::parseSortableDateTime("2019-05-04T17:03:09").value();
    for (int i = 0; i < count; ++i) {
        const std::string date = photos::toSortableDateTime(start + std::chrono::minutes(7 * i));
        list.push_back(std::make_shared<PhotoData>(date + std::to_string(1 + i % 9), 43.5f + (i % 100) * 0.0005f,
                                                   -77.25f + (i / 100) * 0.0005f, SerializableVector3(0, 0, 2),
                                                   SerializableQuaternion(0, 0, 0, 1), 1, "Somewhere", "", 1.0f));
    }
    engine::PreferenceStore::setString("photos", PlayerData::serialize(list));
    engine::PreferenceStore::save();
}

struct App {
    std::unique_ptr<World> world;
    bool loaded = false;

    App() {
        engine::Log::enabled(false);
        engine::Screen::size(1080, 1920);
        auto ar = std::make_shared<services::FakeArSession>();
        auto location = std::make_shared<services::FakeLocationService>();
        location->statusAfterStart = services::LocationStatus::Running;
        // A fix far from the photos: without one, every photo is near and the AR scene would
        // hold them all at full size, which is not what this measures.
        location->moveTo(40.0, -70.0);
        services::Services::bind<services::ArSession>(ar);
        services::Services::bind<services::Gallery>(std::make_shared<services::FakeGallery>());
        services::Services::bind<services::LocationService>(location);
        services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
        services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());
        QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
        ConstantsApp::CURRENT_LATITUDE = 40.0f;
        ConstantsApp::CURRENT_LONGITUDE = -70.0f;
        ConstantsEvent::eventFlow.subscribe(this, [this](FLOW_EVENT e) {
            if (e == FLOW_EVENT::GAMEPLAY_LOADING_COMPLETE) loaded = true;
        });
        PlayerData::Load();
        world = std::make_unique<World>();
        ar->setState(services::ArSessionState::Tracking);
        for (int i = 0; i < 600 && !loaded; ++i) step();
        world->startGame();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::beginFrame(DT);
            engine::FrameLoop::tick(DT);
            world->update(DT);
        }
    }
};

Measured startup(const std::string& folder) {
    engine::DataFolders::persistent(folder);
    const auto begin = std::chrono::steady_clock::now();
    App app;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!app.loaded || PlayerData::photos.size() != 10000) return {};
    return {seconds};
}

Measured mapModeRss(const std::string& folder) {
    engine::DataFolders::persistent(folder);
    engine::MainThread::adoptCurrentThread();
    auto gpu = engine::GpuContext::createHeadless(1080, 1920);
    if (!gpu) return {};
    // After the renderer's own system: a frame is done when the GPU has drawn it.
    engine::FrameLoop::addSystem(engine::FrameStage::Render, [] { glFinish(); });
    App app;
    app.step(65);  // the intro
    Measured out;
    using Clock = std::chrono::steady_clock;
    auto timed = [&] {
        const auto before = Clock::now();
        app.step();
        out.longestFrameMs =
            std::max(out.longestFrameMs, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    };
    // The switch is a tap's work inside a frame: it counts in the first frame's time.
    const auto before = Clock::now();
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    app.step();
    out.longestFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    for (int i = 0; i < 100000 && PhotoManager::PendingThumbnailLoads() > 0; ++i) timed();
    for (int i = 0; i < 60; ++i) timed();  // the glide settles
    if (PhotoManager::PendingThumbnailLoads() > 0 || app.world->mapElementCount() != 1000 ||
        app.world->photoElementCount() != 0)
        return {};
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    out.value = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes to megabytes
    return out;
}

// A 1080 x 1920 picture that compresses as a photo does.
std::vector<uint8_t> screenSizedPhoto() {
    const auto still = engine::loadImageFile(std::string(ORMALINE_SOURCE_DIR) + "/tests/data/motorcycle_left.png");
    engine::Texture photo(1080, 1920);
    for (int y = 0; y < 1920; ++y)
        for (int x = 0; x < 1080; ++x)
            photo.setPixel32(x, y,
                             still ? still->getPixel32(x * still->width() / 1080, y * still->height() / 1920)
                                   : engine::Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 255});
    return engine::encodePng(photo);
}

void BM_MapModeWith1000Photos(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("data");
    const double rss = inChild(
                           [](const std::string& f) -> Measured {
                               saveRecords(f, 1000);
                               const std::vector<uint8_t> png = screenSizedPhoto();
                               bool ok = true;
                               std::string original;
                               PlayerData::Load();
                               for (const auto& photo : PlayerData::photos) {
                                   const std::string path = engine::DataFolders::join(f, photo->uid.str() + ".png");
                                   if (original.empty()) {
                                       ok = engine::writeFileBytes(path, png);
                                       original = path;
                                   } else {
                                       std::error_code ec;
                                       std::filesystem::create_hard_link(original, path, ec);
                                       ok = ok && !ec;
                                   }
                               }
                               return {ok ? 0.0 : -1.0};
                           },
                           folder)
                           .value;
    if (rss < 0) {
        state.SkipWithError("could not lay out the photos");
        return;
    }
    Measured peak;
    for (auto _ : state) peak = inChild(mapModeRss, folder);
    if (peak.value < 0) state.SkipWithError("map mode did not show 1,000 pins (or there is no GPU context)");
    state.counters["peak_rss_mb"] = peak.value;
    state.counters["longest_frame_ms"] = peak.longestFrameMs;
}

void BM_StartupWith10000Records(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("data");
    inChild(
        [](const std::string& f) -> Measured {
            saveRecords(f, 10000);
            return {0.0};
        },
        folder);
    double seconds = 0;
    for (auto _ : state) seconds = inChild(startup, folder).value;
    if (seconds < 0) state.SkipWithError("the world did not start with 10,000 records");
    state.counters["startup_s"] = seconds;
}

}  // namespace

BENCHMARK(BM_MapModeWith1000Photos)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupWith10000Records)->Iterations(3)->Unit(benchmark::kMillisecond);
