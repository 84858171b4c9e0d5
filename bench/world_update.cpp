// The AR world's per-frame cost without rendering: the engine's frame (the photo elements, the
// pins, the user marker and the scene's other components) plus World::update, with 100 restored
// photos in capture mode and with 1,000 pins in map mode. Target: under 1 ms per frame for the
// 100 photos on one core (run with taskset -c 0 to hold it to one).
#include <benchmark/benchmark.h>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/storage/DataFolders.h"
#include "photos/PlayerData.h"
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

void frame(World& world) {
    engine::Input::beginFrame(DT);
    engine::FrameLoop::tick(DT);
    world.update(DT);
}

// The benchmark calls each case several times: the old scene's objects (the AR session's among
// them) go at the end of a frame, before the next case binds its own fakes.
void done(std::unique_ptr<World> world) {
    world->dispose();
    world.reset();
    engine::Input::beginFrame(DT);
    engine::FrameLoop::tick(DT);
}

// A world in its scene with `photos` saved records spread over a 10 m square around the user.
std::unique_ptr<World> worldWith(int photos) {
    static testing_support::TempDir data;
    engine::DataFolders::persistent(data.path());
    engine::Log::enabled(false);
    engine::Screen::size(1080, 1920);
    auto ar = std::make_shared<services::FakeArSession>();
    services::Services::bind<services::ArSession>(ar);
    services::Services::bind<services::Gallery>(std::make_shared<services::FakeGallery>());
    services::Services::bind<services::LocationService>(std::make_shared<services::FakeLocationService>());
    services::Services::bind<services::HttpClient>(std::make_shared<services::FakeHttpClient>());
    services::Services::bind<services::StreetMapService>(std::make_shared<services::FakeStreetMapService>());
    QZ::Cloud::set(CLOUD::BOOL_REMOTE_SETTINGS_LOADED, true);
    PlayerData::photos.clear();
    for (int i = 0; i < photos; ++i) {
        auto record = std::make_shared<PhotoData>();
        char uid[32];
        std::snprintf(uid, sizeof uid, "2026-12-%02dT%02d:%02d:%02d%d", 1 + i / 3600 % 28, i / 60 % 24, i % 60, i % 60,
                      1 + i % 9);
        record->uid = uid;
        record->position = glm::vec3(static_cast<float>(i % 10) - 5, 0, 2 + static_cast<float>(i / 10 % 10));
        record->latitude = 43.5f + static_cast<float>(i % 10) * 0.00001f;
        record->longitude = -77.25f + static_cast<float>(i / 10 % 10) * 0.00001f;
        PlayerData::photos.push_back(record);
    }
    auto world = std::make_unique<World>();
    ar->setState(services::ArSessionState::Tracking);
    for (int i = 0; i < 5; ++i) frame(*world);
    world->startGame();
    for (int i = 0; i < 70; ++i) frame(*world);
    return world;
}

void BM_WorldFrame_100PhotosCapture(benchmark::State& state) {
    auto world = worldWith(100);
    for (auto _ : state) frame(*world);
    state.counters["photos"] = static_cast<double>(world->photoElementCount());
    done(std::move(world));
}
BENCHMARK(BM_WorldFrame_100PhotosCapture)->Unit(benchmark::kMicrosecond);

void BM_WorldFrame_1000PinsMap(benchmark::State& state) {
    auto world = worldWith(1000);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    for (int i = 0; i < 5; ++i) frame(*world);
    for (auto _ : state) frame(*world);
    state.counters["pins"] = static_cast<double>(world->mapElementCount());
    done(std::move(world));
}
BENCHMARK(BM_WorldFrame_1000PinsMap)->Unit(benchmark::kMicrosecond);

}  // namespace
