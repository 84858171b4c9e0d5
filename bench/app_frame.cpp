// The whole app's frame, headless at 1080 x 1920, as the controller runs it: the screen manager,
// the per-frame events, the world and every component, then the renderer, with the GPU waited
// for (glFinish) before the clock stops, since a frame is not done for the user until it is
// drawn. Beside each frame figure stands the floor measured in the same process on the same
// context: one full-screen textured quad at the same size, glFinish after each (what a bare EGL
// program drawing a picture costs here), and the ratio of the two.
//
// Cases, each at 0, 10, 100 and 1,000 photos of 1080 x 1920:
//   RestoredPhotos   the photos all near the user, restored in capture mode; per frame: frame_ms,
//                    floor_ms, frame_per_floor, and the frame's split: logic_ms (the updates)
//                    and render_ms (the render stage, GPU finished); the restored pictures'
//                    bytes (GPU, with their mipmaps and smaller copies, and CPU) per photo:
//                    bytes_per_photo_mb.
//   EnterMapMode     the photos pinned with their thumbnails (as pinning writes them), then map
//                    mode: the longest frame from the switch until every pin's picture is in
//                    (longest_frame_ms), the most CPU time the main thread spent on one of
//                    those frames (longest_frame_main_cpu_ms: what the app itself does in the
//                    frame, which the machine's other load does not stretch as it stretches the
//                    wall clock; the rasterizer's threads are not in it) and that time
//                    (all_pins_in_s); then the steady map-mode
//                    frame with every pin in: frame_ms, floor_ms, frame_per_floor, logic_ms,
//                    render_ms.
//   ThumbnailsWithoutWaiting   the same photos' thumbnails asked for with LoadThumbnailAsync, each
//                    copied and uploaded as it comes: longest_frame_ms, all_pins_in_s.
//   StartupToHud     records in the saved list (the first 100 near, with pictures), from the
//                    start scene to the camera HUD without its frames' rendering (startup_s);
//                    at 0, 10, 100, 1,000 and 100,000 records. Each round starts the app empty
//                    and with the records, in turns, so that what else loads the machine falls on
//                    both alike: empty_startup_s beside it and startup_vs_empty, the ratio of the
//                    two medians (target: at most 1.2, on all cores and on two). By the HUD every
//                    record is in: the controller waits for a list still being read there, and
//                    list_waited_for is the share of starts in which it had to.
//
// Each case runs in a child process of its own, since the app's state is static and a start-up
// is only a start-up once per process; the child reports its figures through a pipe.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuContext.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResize.h"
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
    engine::FrameLoop::addSystem(engine::FrameStage::Render, [] {
        glFinish();
        marks.renderDone = Clock::now();
    });
}

// The CPU time the calling thread has used, in milliseconds.
double mainThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

// Saved records: the first nearPhotos within reach of the user (with their pictures), the rest
// spread far away (with pictures and thumbnails too when pinned). The agreement is accepted and the tutorials seen, as on a second visit.
// The thumbnail pinning writes beside each photo, made once and linked like the picture.
const std::string& sharedThumbnail() {
    static testing_support::TempDir dir;
    static const std::string path = [] {
        auto picture = engine::loadImageFile(sharedPicture());
        int w = 0, h = 0;
        engine::fitInside(picture->width(), picture->height(), PhotoManager::THUMBNAIL_SIZE, w, h);
        engine::Texture small(w, h);
        small.pixels() = engine::downscaleRgba(picture->pixels(), picture->width(), picture->height(), w, h);
        const std::string file = dir.file("photo.thumb.png");
        engine::saveImageFile(small, file);
        return file;
    }();
    return path;
}

void linkInto(const std::string& source, const std::string& name) {
    const std::string target = engine::DataFolders::join(engine::DataFolders::persistent(), name);
    std::error_code ec;
    std::filesystem::create_hard_link(source, target, ec);
    if (ec) std::filesystem::copy_file(source, target, ec);
}

void seed(int records, bool pictures, int nearPhotos = NEAR_PHOTOS, bool pinned = false) {
    PlayerData::photos.clear();
    for (int i = 0; i < records; ++i) {
        auto record = std::make_shared<PhotoData>();
        char uid[32];
        std::snprintf(uid, sizeof uid, "2026-%02d-%02dT%02d:%02d:%02d%d", 1 + i / 20000 % 12, 1 + i / 720 % 28,
                      i / 60 % 12, i % 60, i / 3 % 60, 1 + i % 9);
        record->uid = uid;
        const bool near = i < nearPhotos;
        // Ten across, rows a metre apart going away from the user, each turned to face the user
        // as a photo pinned where it was taken faces whoever took it (its front to the camera).
        record->position = glm::vec3(static_cast<float>(i % 10) - 5, 0, 2 + static_cast<float>(i / 10));
        record->rotation = SerializableQuaternion(0, 1, 0, 0);
        record->latitude =
            near ? USER_LAT + static_cast<float>(i % 10) * 0.00001f : USER_LAT + 0.01f * static_cast<float>(i % 97);
        record->longitude = near ? USER_LON + static_cast<float>(i / 10 % 10) * 0.00001f
                                 : USER_LON + 0.01f * static_cast<float>(i % 89);
        PlayerData::photos.push_back(record);
        if ((near || pinned) && pictures) linkInto(sharedPicture(), record->uid + ".png");
        if (pinned && pictures) linkInto(sharedThumbnail(), record->uid + ".thumb.png");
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
    bool listStillRead = false;  // the photo list was still being read when the HUD came
};

// From the start scene to the HUD: the controller loads the saved state, the AR scene loads and
// tracks, the intro passes (the agreement was accepted) and the world restores the near photos.
Started startApp(std::shared_ptr<services::FakeArSession>& ar) {
    bool introClosed = false, listStillRead = false;
    struct Listener {
        bool* closed;
        bool* stillRead;
        void onFlow(FLOW_EVENT e) {
            if (e != FLOW_EVENT::INTRO_CLOSE) return;
            *closed = true;
            // Heard before the controller, which waits for the list there.
            *stillRead = PlayerData::isLoadingPhotos();
        }
    } listener{&introClosed, &listStillRead};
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
    s.listStillRead = listStillRead;
    return s;
}

struct Figures {
    double frameMs = 0, floorMs = 0, bytesPerPhotoMb = 0;
    double logicMs = 0, renderMs = 0;  // the frame's split: updates, and the render stage
    double longestFrameMs = 0, allPinsInS = 0, longestFrameMainCpuMs = 0;
    double startupS = 0;
    int listStillRead = 0;
    int ok = 0;
};

enum class Kind { RestoredPhotos, EnterMapMode, ThumbnailsWithoutWaiting, StartupToHud };
struct Case {
    Kind kind;
    int photos;
};

// The floor: one full-screen quad with a screen-sized picture, drawn and finished, as a bare
// EGL program would draw it, on this context.
class Floor {
public:
    Floor() {
        const char* vs =
            "#version 300 es\nlayout(location=0) in vec2 p; out vec2 uv;\n"
            "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0, 1); }\n";
        const char* fs =
            "#version 300 es\nprecision mediump float; in vec2 uv; uniform sampler2D t; out vec4 c;\n"
            "void main() { c = texture(t, uv); }\n";
        const auto shader = [](GLenum type, const char* text) {
            const GLuint id = glCreateShader(type);
            glShaderSource(id, 1, &text, nullptr);
            glCompileShader(id);
            return id;
        };
        _program = glCreateProgram();
        glAttachShader(_program, shader(GL_VERTEX_SHADER, vs));
        glAttachShader(_program, shader(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(_program);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &_vao);
        glBindVertexArray(_vao);
        glGenBuffers(1, &_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
        const auto picture = engine::loadImageFile(sharedPicture());
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width(), picture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture->pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    ~Floor() {
        glDeleteTextures(1, &_texture);
        glDeleteBuffers(1, &_vbo);
        glDeleteVertexArrays(1, &_vao);
        glDeleteProgram(_program);
    }
    // One frame of it, in milliseconds.
    double frame() {
        const auto start = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, engine::GpuContext::current()->screenFramebuffer());
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glUniform1i(glGetUniformLocation(_program, "t"), 0);
        glBindVertexArray(_vao);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
        glBindVertexArray(0);
        glUseProgram(0);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

private:
    GLuint _program = 0, _vao = 0, _vbo = 0, _texture = 0;
};

// What the restored pictures hold, GPU (with their smaller levels) and CPU, per photo.
double restoredMegabytesPerPhoto(int photos) {
    double bytes = 0;
    int counted = 0;
    for (const auto& record : PlayerData::photos) {
        const auto picture = PhotoManager::CachedPhoto(record->uid);
        if (!picture) continue;
        const double level = static_cast<double>(picture->width()) * picture->height() * 4;
        // A mipmapped picture also goes up as smaller copies from its levels 2, 3 and 4, each with
        // the levels below it, for drawing it small.
        const double copies = picture->mipmaps() ? (1.0 / 16 + 1.0 / 64 + 1.0 / 256) * 4.0 / 3.0 : 0;
        bytes +=
            level * ((picture->mipmaps() ? 4.0 / 3.0 : 1.0) + copies) + static_cast<double>(picture->pixels().size());
        ++counted;
    }
    (void)photos;
    return counted ? bytes / counted / (1 << 20) : 0;
}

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

    switch (c.kind) {
        case Kind::RestoredPhotos: seed(c.photos, true, c.photos); break;
        // Pinned photos far from here: none is restored in the world, every one gets a pin.
        case Kind::EnterMapMode:
        case Kind::ThumbnailsWithoutWaiting: seed(c.photos, true, 0, true); break;
        case Kind::StartupToHud: seed(c.photos, true); break;
    }
    const Started started = startApp(ar);
    if (!started.ok) return out;
    out.startupS = started.seconds;
    out.listStillRead = started.listStillRead ? 1 : 0;
    if (c.kind == Kind::StartupToHud) {
        out.ok = 1;
        return out;
    }
    // The pictures come in on worker threads while the frames go on.
    for (int i = 0; i < 60000 && PhotoManager::PendingPhotoLoads() > 0; ++i) frame();
    if (PhotoManager::PendingPhotoLoads() > 0) return out;
    for (int i = 0; i < 90; ++i) frame();  // the elements take their pictures; fades settle
    if (c.kind == Kind::EnterMapMode || c.kind == Kind::ThumbnailsWithoutWaiting) {
        // The switch is a tap's work inside a frame: the first frame counts it.
        const auto start = Clock::now();
        std::vector<std::shared_ptr<engine::Texture>> pictures;
        if (c.kind == Kind::EnterMapMode) {
            ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
        } else {
            // What pins asking without waiting cost: each thumbnail, as it comes, copied and
            // sent to the GPU as a pin's picture is.
            for (const auto& record : PlayerData::photos)
                PhotoManager::LoadThumbnailAsync(record->uid, [&pictures](std::shared_ptr<engine::Texture> t) {
                    auto copy = std::make_shared<engine::Texture>(t->width(), t->height());
                    copy->pixels() = t->pixels();
                    copy->apply();
                    pictures.push_back(std::move(copy));
                });
        }
        int frames = 0;
        auto before = start;
        double cpuBefore = mainThreadCpuMs();
        do {
            frame();
            ++frames;
            const double cpuNow = mainThreadCpuMs();
            out.longestFrameMainCpuMs = std::max(out.longestFrameMainCpuMs, cpuNow - cpuBefore);
            cpuBefore = cpuNow;
            const auto now = Clock::now();
            out.longestFrameMs =
                std::max(out.longestFrameMs, std::chrono::duration<double, std::milli>(now - before).count());
            before = now;
        } while ((PhotoManager::PendingThumbnailLoads() > 0 || frames < 2) && frames < 100000);
        out.allPinsInS = std::chrono::duration<double>(Clock::now() - start).count();
        for (int i = 0; i < 90; ++i) frame();  // the map glide
    }
    // App frames and floor frames in turns (A B A B), so that what else loads the machine falls
    // on both alike; each figure is the median of its rounds.
    Floor floor;
    constexpr int ROUNDS = 9, PER_ROUND = 15;
    std::vector<double> appRounds, floorRounds, logicRounds, renderRounds;
    for (int round = 0; round < ROUNDS; ++round) {
        double app = 0, bare = 0, logic = 0, render = 0;
        for (int i = 0; i < PER_ROUND; ++i) {
            const auto before = Clock::now();
            const Split split = frame();
            app += std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            logic += split.logic * 1000;
            render += split.render * 1000;
        }
        for (int i = 0; i < PER_ROUND; ++i) bare += floor.frame();
        appRounds.push_back(app / PER_ROUND);
        floorRounds.push_back(bare / PER_ROUND);
        logicRounds.push_back(logic / PER_ROUND);
        renderRounds.push_back(render / PER_ROUND);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    out.frameMs = median(appRounds);
    out.floorMs = median(floorRounds);
    out.logicMs = median(logicRounds);
    out.renderMs = median(renderRounds);
    out.bytesPerPhotoMb = restoredMegabytesPerPhoto(c.photos);
    out.ok = 1;
    return out;
}

// The case run in a child process of its own; nullopt when the child did not report.
std::optional<Figures> runInChild(Case c) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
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
    if (got != static_cast<ssize_t>(sizeof f) || !f.ok) return std::nullopt;
    return f;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void measure(benchmark::State& state, Case c) {
    sharedPicture();
    std::vector<double> startups, emptyStartups;
    int stillRead = 0;
    for (auto _ : state) {
        if (c.kind == Kind::StartupToHud) {
            const std::optional<Figures> empty = runInChild({Kind::StartupToHud, 0});
            const std::optional<Figures> full = runInChild(c);
            if (!empty || !full) {
                state.SkipWithError("the app did not reach the HUD (or has no GPU context)");
                return;
            }
            state.SetIterationTime(full->startupS);
            startups.push_back(full->startupS);
            emptyStartups.push_back(empty->startupS);
            const double median = medianOf(startups), emptyMedian = medianOf(emptyStartups);
            state.counters["startup_s"] = median;
            state.counters["empty_startup_s"] = emptyMedian;
            state.counters["startup_vs_empty"] = emptyMedian > 0 ? median / emptyMedian : 0;
            // How often the HUD waited for the list (its wait is in startup_s).
            stillRead += full->listStillRead;
            state.counters["list_waited_for"] = static_cast<double>(stillRead) / static_cast<double>(startups.size());
            continue;
        }
        const std::optional<Figures> figures = runInChild(c);
        if (!figures) {
            state.SkipWithError("the app did not reach the HUD (or has no GPU context)");
            return;
        }
        const Figures& f = *figures;
        {
            state.SetIterationTime(f.frameMs / 1000);
            state.counters["frame_ms"] = f.frameMs;
            state.counters["floor_ms"] = f.floorMs;
            state.counters["frame_per_floor"] = f.floorMs > 0 ? f.frameMs / f.floorMs : 0;
            state.counters["logic_ms"] = f.logicMs;
            state.counters["render_ms"] = f.renderMs;
            if (c.kind == Kind::RestoredPhotos) state.counters["bytes_per_photo_mb"] = f.bytesPerPhotoMb;
            if (c.kind == Kind::EnterMapMode || c.kind == Kind::ThumbnailsWithoutWaiting) {
                state.counters["longest_frame_ms"] = f.longestFrameMs;
                state.counters["longest_frame_main_cpu_ms"] = f.longestFrameMainCpuMs;
                state.counters["all_pins_in_s"] = f.allPinsInS;
            }
        }
    }
}

void BM_AppFrame_RestoredPhotos(benchmark::State& state) {
    measure(state, {Kind::RestoredPhotos, static_cast<int>(state.range(0))});
}
BENCHMARK(BM_AppFrame_RestoredPhotos)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_AppFrame_EnterMapMode(benchmark::State& state) {
    measure(state, {Kind::EnterMapMode, static_cast<int>(state.range(0))});
}
BENCHMARK(BM_AppFrame_EnterMapMode)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The pins' thumbnails asked for without waiting (PhotoManager::LoadThumbnailAsync), as map mode
// asks for them once its pins take their pictures as they arrive.
void BM_AppFrame_ThumbnailsWithoutWaiting(benchmark::State& state) {
    measure(state, {Kind::ThumbnailsWithoutWaiting, static_cast<int>(state.range(0))});
}
BENCHMARK(BM_AppFrame_ThumbnailsWithoutWaiting)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_AppStartupToHud(benchmark::State& state) {
    measure(state, {Kind::StartupToHud, static_cast<int>(state.range(0))});
}
BENCHMARK(BM_AppStartupToHud)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace
