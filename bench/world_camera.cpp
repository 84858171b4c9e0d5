// The rendered place as the back camera: what one frame of its picture costs, for a 1080 x 1920
// view (the AR view of a phone held upright), rendered headless with the GPU work finished
// inside the timing. Run on two cores: `taskset -c 0,1 bench_world_camera`.
//
// BM_WorldCameraFrame: the picture at the size the camera draws it for that view (its default
// long side), the phone turning a little every frame as a hand-held one does.
// BM_WorldCameraFrame/fullSize: the same drawn at the view's full size, for comparison.
// BM_WorldCameraFrame_allThreads: the first with the CPU time of all threads.
// Each is repeated; the "best" rows are the figures to read (see below).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuContext.h"
#include "engine/storage/DataFolders.h"
#include "services/camera/world/WorldCamera.h"

namespace {

using namespace engine;

GpuContext& gpu() {
    static std::unique_ptr<GpuContext> context = GpuContext::createHeadless(1080, 1920);
    return *context;
}

void BM_WorldCameraFrame(benchmark::State& state) {
    gpu();
    DataFolders::shipped(ORMALINE_SOURCE_DIR "/resources");
    float yaw = 0;
    services::WorldCamera camera(
        [&yaw] {
            services::ArPose pose;
            pose.rotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
            return pose;
        },
        static_cast<int>(state.range(0)));
    // The AR view that shows the picture, as the AR scene's main camera does.
    static SceneObject* view = [] {
        SceneObject* o = SceneObject::create("Main Camera");
        auto* c = o->addComponent<Camera>();
        c->fieldOfView(60);
        c->nearClip(0.05f);
        c->farClip(200);
        o->addComponent<CameraBackground>();
        return o;
    }();
    camera.renderNow();  // the place is built and its textures go up once, outside the timing
    view->getComponent<CameraBackground>()->texture(camera.previewTexture());
    camera.renderNow();
    glFinish();
    for (auto _ : state) {
        yaw = std::fmod(yaw + 1.5f, 360.0f);
        camera.renderNow();
        glFinish();
    }
    state.counters["width"] = camera.previewTexture()->width();
    state.counters["height"] = camera.previewTexture()->height();
}
// On a shared machine other work steals the rasteriser's threads now and then: the best of a few
// repetitions is the frame's own cost, the mean shows what the contention added.
double best(const std::vector<double>& runs) { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }

BENCHMARK(BM_WorldCameraFrame)
    ->Arg(services::WorldCamera::DEFAULT_LONG_SIDE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("best", best)
    ->ReportAggregatesOnly(true);
// The CPU time of every thread, the software rasteriser's included: on two cores of their own
// the frame takes at least half of it, however busy the rest of the machine is.
BENCHMARK(BM_WorldCameraFrame)
    ->Name("BM_WorldCameraFrame_allThreads")
    ->Arg(services::WorldCamera::DEFAULT_LONG_SIDE)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("best", best)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorldCameraFrame)
    ->Name("BM_WorldCameraFrame/fullSize")
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("best", best)
    ->ReportAggregatesOnly(true);

}  // namespace
