// One frame at phone resolution, rendered headless, and the PNG encoding of its capture.
//
// BM_Frame200Quads: a frame of 1080 x 1920 with 200 textured two-sided quads (CPU time of the
// frame loop's render stage, with the GPU work finished inside the timing).
// BM_Frame60WidgetCanvas: the same frame with a canvas of 60 widgets instead, laid out like a
// busy screen of the app: images plain, nine-sliced and filled, raw images and text labels.
// BM_PngEncode/ours vs BM_PngEncode/libpngDefaults: a capture encoded with the default encoder and
// with libpng's default settings; the "bytes" counter is the file size.
// BM_PngEncodeRatios reports both ratios (time and size, ours / libpng's) in one place.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextureAssets.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/TextLabel.h"
#include "engine_ui/UiBuilders.h"

namespace {

using namespace engine;

GpuContext& gpu() {
    static std::unique_ptr<GpuContext> context = GpuContext::createHeadless(1080, 1920);
    return *context;
}

void frame() {
    Input::beginFrame(1.0f / 60.0f);
    FrameLoop::tick(1.0f / 60.0f);
    glFinish();
}

// The two frames share a scene; each case shows only its own objects.
struct Field {
    std::vector<SceneObject*> quads;
    SceneObject* canvas = nullptr;
};

Field& field() {
    static Field f;
    return f;
}

void show(bool quads, bool canvas) {
    for (auto* quad : field().quads) quad->setActive(quads);
    if (field().canvas) field().canvas->setActive(canvas);
}

void buildQuadField() {
    static bool built = false;
    if (built) return;
    built = true;
    auto* camera = SceneObject::create("Main Camera");
    camera->addComponent<Camera>();
    camera->transform().position({0, 0, -12});
    auto texture = TextureAssets::uvGrid(256);
    for (int i = 0; i < 200; ++i) {
        auto* quad = SceneObject::create("Quad " + std::to_string(i));
        field().quads.push_back(quad);
        auto* r = quad->addComponent<MeshRenderer>();
        r->mesh(MeshKind::TwoSidedQuad);
        r->material()->mainTexture(texture);
        quad->transform().position({(i % 10) * 1.1f - 5.0f, (i / 10) * 1.1f - 11.0f, static_cast<float>(i % 7)});
        quad->transform().localEulerAngles({0, static_cast<float>(i * 17 % 90) - 45.0f, 0});
    }
}

// Sixty widgets in a grid of 6 × 10 cells: per row two plain images, a nine-sliced and a filled
// image, a raw image with a picture and a text label.
void buildWidgetCanvas() {
    if (field().canvas) return;
    buildQuadField();  // the camera
    Canvas* canvas = ui_test::makeCanvas({1080, 1920}, 0.5f, "Widget Canvas");
    field().canvas = &canvas->sceneObject();
    auto grid = TextureAssets::uvGrid(64);
    auto badge = SpriteLoader::fromTexture(TextureAssets::uvGrid(32), "badge");
    badge->border = {8, 8, 8, 8};
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 6; ++column) {
            const ui_test::Placement cell{
                {0, 1}, {0, 1}, {40.0f + column * 170.0f, -60.0f - row * 180.0f}, {160, 160}, {0, 1}};
            UiRect* rect = ui_test::makeRect(canvas, "widget " + std::to_string(row * 6 + column), cell);
            SceneObject& o = rect->sceneObject();
            const glm::vec4 colour{0.2f + 0.08f * column, 0.5f, 1.0f - 0.08f * row, 0.9f};
            switch (column) {
                case 0:
                case 1: o.addComponent<Image>()->color(colour); break;
                case 2: {
                    auto* sliced = o.addComponent<Image>();
                    sliced->sprite(badge);
                    sliced->type(Image::Type::Sliced);
                    break;
                }
                case 3: {
                    auto* filled = o.addComponent<Image>();
                    filled->color(colour);
                    filled->type(Image::Type::Filled);
                    filled->fillAmount(0.1f * static_cast<float>(row));
                    break;
                }
                case 4: o.addComponent<RawImage>()->texture(grid); break;
                default: {
                    auto* label = o.addComponent<TextLabel>();
                    label->text("Photo " + std::to_string(row + 1) + "\n12 m away");
                    label->fontSize(32);
                    label->alignment(TextAnchor::MiddleCenter);
                    break;
                }
            }
        }
}

void BM_Frame200Quads(benchmark::State& state) {
    gpu();
    buildQuadField();
    show(true, false);
    frame();
    for (auto _ : state) frame();
    state.counters["quads"] = 200;
}
BENCHMARK(BM_Frame200Quads)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same with the CPU time of every thread, the software rasteriser's included.
BENCHMARK(BM_Frame200Quads)
    ->Name("BM_Frame200Quads_allThreads")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Frame60WidgetCanvas(benchmark::State& state) {
    gpu();
    buildWidgetCanvas();
    show(false, true);
    frame();
    for (auto _ : state) frame();
    state.counters["widgets"] = 60;
}
BENCHMARK(BM_Frame60WidgetCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame60WidgetCanvas)
    ->Name("BM_Frame60WidgetCanvas_allThreads")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Two 1080 x 1920 captures, read back like a screenshot: the built-in test scene as the headless
// host shows it (flat colours, gradients: the easy case), and the same scene over a photo as the
// live camera image, as an AR capture looks (the hard case).
enum Capture { SCENE = 0, AR_VIEW = 1 };

const Texture& capture(int which) {
    static std::unique_ptr<Texture> pictures[2];
    if (!pictures[0]) {
        gpu();
        SceneManager::buildList({"Start"});
        DataFolders::shipped(ORMALINE_SOURCE_DIR "/resources");
        SceneManager::loadScene(0);
        auto grab = [] {
            frame();
            auto t = std::make_unique<Texture>(1080, 1920);
            Graphics::readPixels(*t, 0, 0, 1080, 1920);
            return t;
        };
        pictures[SCENE] = grab();
        auto photo = loadImageFile(ORMALINE_SHARED_MEDIA "/motorcycle_left.png");
        if (photo) Camera::main()->sceneObject().addComponent<CameraBackground>()->texture(photo);
        pictures[AR_VIEW] = grab();
    }
    return *pictures[which];
}

double secondsPerEncode(const Texture& picture, const PngEncodeOptions& options, size_t& bytes) {
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    do {
        bytes = encodePng(picture, options).size();
        ++runs;
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(800));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_PngEncode(benchmark::State& state, PngEncodeOptions options) {
    const Texture& t = capture(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) bytes = encodePng(t, options).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PngEncode, ours, PngEncodeOptions{})
    ->ArgName("arView")
    ->Arg(SCENE)
    ->Arg(AR_VIEW)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PngEncode, libpngDefaults, PngEncodeOptions::libpngDefaults())
    ->ArgName("arView")
    ->Arg(SCENE)
    ->Arg(AR_VIEW)
    ->Unit(benchmark::kMillisecond);

// Ours against libpng's defaults on the same RGBA capture, measured back to back:
// time_ratio and size_ratio are ours / libpng's.
void BM_PngEncodeRatios(benchmark::State& state) {
    const Texture& picture = capture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t ourBytes = 0, theirBytes = 0;
        const double ours = secondsPerEncode(picture, PngEncodeOptions{}, ourBytes);
        const double theirs = secondsPerEncode(picture, PngEncodeOptions::libpngDefaults(), theirBytes);
        state.counters["time_ratio"] = ours / theirs;
        state.counters["size_ratio"] = static_cast<double>(ourBytes) / static_cast<double>(theirBytes);
        state.counters["ours_ms"] = ours * 1000;
        state.counters["libpng_ms"] = theirs * 1000;
    }
}
BENCHMARK(BM_PngEncodeRatios)
    ->ArgName("arView")
    ->Arg(SCENE)
    ->Arg(AR_VIEW)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
