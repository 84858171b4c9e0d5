// Recording speed: 300 frames of 1080 × 1920 with stereo sound at 44,100 Hz.
//
// BM_RecorderAgainstFfmpeg: the recorder as a whole process (record_raw, beside this program)
// against the ffmpeg command line, both recording the same raw frames and sound from files in
// memory (a tmpfs when there is one, else the page cache) with the same settings (see Pair). The
// two run in turns, ROUNDS times each, the order swapped every round; the counters give the best
// and the median of each side and their ratios (above 1: the recorder is ahead). Both command
// lines are printed, to rerun by hand.
// BM_RecorderEncoder: the recorder's encoder in this process, its conversion on one thread and on
// as many as it takes by itself.
// BM_Conversion: the RGBA -> YUV 4:2:0 conversion alone, per frame, on 1, 2 and as many threads
// as it takes by itself.
// BM_GpuPassAndReadBack: what converting on the GPU before read-back would cost here.
// BM_RealtimeRecording: the app's situation on a phone recording the AR view: the frame loop
// renders the AR scene over the live camera image at 1080 × 1920 into the recorder's target, 30
// times a second, shows it, reads it back and commits it, while the microphone sends sound from a
// thread of its own. Dropped frames mean the encoder fell behind; missed ones, the frame loop.
//
//   bench_media_recorder                        all cores
//   taskset -c 0,1 bench_media_recorder         two cores, as on the smallest phones and CI
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "engine/storage/DataFolders.h"
#include "hud/ScreenGameplay.h"
#include "services/camera/linux/CameraSource.h"
#include "services/camera/linux/FeedDecoder.h"
#include "services/camera/linux/FfmpegCamera.h"
#include "services/media/RealtimeClock.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "services/media/linux/FrameConverter.h"
#include "services/media/linux/Mp4Encoder.h"

extern char** environ;

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920, FRAMES = 300, DISTINCT = 30, RATE = 44100, ROUNDS = 5;
constexpr long long FRAME_NS = 1'000'000'000LL / 30;
constexpr long long AUDIO_BUFFER_NS = 1024LL * 1'000'000'000LL / RATE;

// Thirty pictures of the moving test scene, played in a loop: content the encoder has to work on.
// Rows bottom-up, as the recorder gets them from the GPU.
const std::vector<std::vector<uint8_t>>& frames() {
    static std::vector<std::vector<uint8_t>> pictures = [] {
        std::vector<std::vector<uint8_t>> out;
        services::CameraSource source = services::parseCameraSource("test:1080x1920", services::CameraFacing::BACK);
        services::FeedDecoder decoder;
        std::string error;
        if (!decoder.open(
                source, [] { return false; }, error))
            return out;
        services::DecodedFrame frame;
        while (static_cast<int>(out.size()) < DISTINCT &&
               decoder.next(frame, error) == services::FeedDecoder::Result::Frame)
            out.push_back(frame.pixels);
        return out;
    }();
    return pictures;
}

std::vector<float> tone(int frameCount) {
    std::vector<float> samples(static_cast<size_t>(frameCount) * 2);
    for (int i = 0; i < frameCount; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / RATE));
    return samples;
}

services::RecorderSettings settings() {
    services::RecorderSettings s;
    s.width = WIDTH;
    s.height = HEIGHT;
    return s;
}

// Files of the benchmark: in a tmpfs when the machine has one, so the peer reads its frames from
// memory as the recorder does.
std::string scratch(const char* name) {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto folder = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    return (folder / name).string();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The recorder's side: the encoder its worker owns, fed as fast as it takes frames, with a sound
// buffer of 1024 samples every 23 ms of the video's time. Seconds, or a negative value on failure.
double recordFromMemory(const std::string& path, std::string& error, int conversionThreads = 0) {
    const auto& pictures = frames();
    static const auto sound = tone(1024);
    const auto start = std::chrono::steady_clock::now();
    services::Mp4Encoder encoder(conversionThreads);
    if (!encoder.open(path, settings(), error)) return -1;
    long long audioAt = 0;
    for (int i = 0; i < FRAMES; ++i) {
        const long long at = i * FRAME_NS;
        for (; audioAt <= at; audioAt += AUDIO_BUFFER_NS)
            if (!encoder.writeAudio(sound, audioAt, error)) return -1;
        if (!encoder.writeVideo(pictures[static_cast<size_t>(i % DISTINCT)].data(), at, error)) return -1;
    }
    if (!encoder.finish(error)) return -1;
    return seconds(start);
}

// The pair BM_RecorderAgainstFfmpeg times: two whole processes doing the same job on the same
// inputs in a tmpfs, one after the other. Ours: record_raw (the program beside this one), the
// recorder with the app's settings. Theirs: the ffmpeg command line with the same settings:
// 1080 × 1920 RGBA at 30 fps in, the recorder's scaler (swscale, bilinear) to yuv420p BT.709
// limited range, libx264 at the recorder's preset with its default tune (none), the app's bit
// rate (no CRF), a key frame every KEY_FRAME_INTERVAL s, no B-frames, the recorder's number of
// x264 threads (frame threads, x264's own lookahead), the recorder's colour tags; AAC at the recorder's bit rate from the same
// stereo float samples; MP4 with the index at the front. Both run at the niceness the recorder's
// encoding threads have, so load from other programs weighs on both alike.
struct Pair {
    std::string frames = scratch("ormaline-bench-frames.rgba");
    std::string audio = scratch("ormaline-bench-audio.f32");
    std::string theirs = scratch("ormaline-bench-peer.mp4");
    std::string ours = scratch("ormaline-bench-recorder.mp4");

    bool writeInputs() {
        const auto& pictures = ::frames();
        FILE* f = std::fopen(frames.c_str(), "wb");
        if (!f) return false;
        // The file holds rows top-down, as raw video does; record_raw turns them bottom-up, as
        // the recorder gets them from the GPU: the same picture on both sides.
        const size_t row = static_cast<size_t>(WIDTH) * 4;
        for (const auto& p : pictures)
            for (int y = HEIGHT - 1; y >= 0; --y) std::fwrite(p.data() + static_cast<size_t>(y) * row, 1, row, f);
        bool ok = std::fclose(f) == 0;
        const auto sound = tone(RATE * FRAMES / ScreenGameplay::VIDEO_FRAME_RATE);
        f = std::fopen(audio.c_str(), "wb");
        if (!f) return false;
        std::fwrite(sound.data(), sizeof(float), sound.size(), f);
        return std::fclose(f) == 0 && ok;
    }

    static std::vector<std::string> niced(std::vector<std::string> words) {
        words.insert(words.begin(), {"nice", "-n", std::to_string(services::FfmpegMp4Recorder::ENCODER_NICENESS)});
        return words;
    }

    std::vector<std::string> peer() const {
        const std::string size = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT);
        const std::string fps = std::to_string(ScreenGameplay::VIDEO_FRAME_RATE);
        const std::string gop = std::to_string(ScreenGameplay::KEY_FRAME_INTERVAL * ScreenGameplay::VIDEO_FRAME_RATE);
        return niced({"ffmpeg",
                      "-v",
                      "error",
                      "-y",
                      "-stream_loop",
                      "-1",
                      "-f",
                      "rawvideo",
                      "-pix_fmt",
                      "rgba",
                      "-s",
                      size,
                      "-r",
                      fps,
                      "-i",
                      frames,
                      "-f",
                      "f32le",
                      "-ar",
                      std::to_string(ScreenGameplay::AUDIO_SAMPLE_RATE),
                      "-ac",
                      std::to_string(ScreenGameplay::AUDIO_CHANNELS),
                      "-i",
                      audio,
                      "-frames:v",
                      std::to_string(FRAMES),
                      "-sws_flags",
                      services::FrameConverter::SCALER,
                      "-vf",
                      "scale=out_color_matrix=bt709:out_range=tv",
                      "-c:v",
                      "libx264",
                      "-threads",
                      std::to_string(services::Mp4Encoder::videoThreads()),
                      "-preset",
                      services::Mp4Encoder::PRESET,
                      "-pix_fmt",
                      "yuv420p",
                      "-b:v",
                      std::to_string(ScreenGameplay::VIDEO_BIT_RATE),
                      "-g",
                      gop,
                      "-bf",
                      "0",
                      "-colorspace",
                      "bt709",
                      "-color_primaries",
                      "bt709",
                      "-color_trc",
                      "iec61966-2-1",
                      "-c:a",
                      "aac",
                      "-b:a",
                      std::to_string(services::Mp4Encoder::AUDIO_BIT_RATE),
                      "-movflags",
                      "+faststart",
                      theirs});
    }

    // record_raw lies beside this program. Its own niceness change covers its frame reading;
    // its recorder lowers the encoding threads by the same step.
    std::vector<std::string> recorder() const {
        std::error_code ec;
        const auto program =
            (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "record_raw").string();
        return {program, frames, audio, std::to_string(WIDTH), std::to_string(HEIGHT), std::to_string(FRAMES), ours};
    }

    static std::string line(const std::vector<std::string>& words) {
        std::string text;
        for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
        return text;
    }

    // Seconds from start to exit, or a negative value when the program is missing or fails;
    // cpu: the seconds it ran on the processors (user and system, all its threads). No shell:
    // the words go straight to the program.
    static double run(const std::vector<std::string>& words, double& cpu) {
        std::vector<char*> argv;
        for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
        const double elapsed = seconds(start);
        cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        return elapsed;
    }

    ~Pair() {
        std::error_code ec;
        for (const auto& f : {frames, audio, theirs, ours}) std::filesystem::remove(f, ec);
    }
};

// The pair in turns, ROUNDS times each, the order swapped every round (A B, B A, ...); the
// counters give each side's median and best frames per second and the ratio of the medians and
// of each round's pair (ffmpeg's time over ours: above 1, the recorder is ahead). Both command
// lines are printed, to rerun by hand.
void BM_RecorderAgainstFfmpeg(benchmark::State& state) {
    if (frames().size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    Pair pair;
    if (!pair.writeInputs()) {
        state.SkipWithError("cannot write the input files");
        return;
    }
    const auto theirWords = pair.peer(), ourWords = pair.recorder();
    std::fprintf(stderr, "ffmpeg: %s\nrecorder: %s\n", Pair::line(theirWords).c_str(), Pair::line(ourWords).c_str());
    std::vector<double> ours, theirs, ratios, ourCpu, theirCpu;
    // A first turn each, not counted: the programs and their libraries come into memory.
    double cpu = 0;
    if (Pair::run(theirWords, cpu) < 0 || Pair::run(ourWords, cpu) < 0) {
        state.SkipWithError("the ffmpeg command line or record_raw failed (is ffmpeg installed?)");
        return;
    }
    for (auto _ : state) {
        for (int round = 0; round < ROUNDS; ++round) {
            double us = 0, them = 0, usCpu = 0, themCpu = 0;
            // Turns swap every round, so a machine that gets busier or quieter over the run
            // favours neither side.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) them = Pair::run(theirWords, themCpu);
                else us = Pair::run(ourWords, usCpu);
            }
            if (them < 0) {
                state.SkipWithError("the ffmpeg command line failed (is ffmpeg installed?)");
                return;
            }
            if (us < 0) {
                state.SkipWithError("record_raw failed");
                return;
            }
            ours.push_back(us);
            theirs.push_back(them);
            ratios.push_back(them / us);
            ourCpu.push_back(usCpu);
            theirCpu.push_back(themCpu);
            std::fprintf(stderr,
                         "round %d: recorder %.2f s (%.1f fps, %.2f s cpu), ffmpeg %.2f s (%.1f fps, %.2f s cpu), "
                         "ratio %.2f\n",
                         round + 1, us, FRAMES / us, usCpu, them, FRAMES / them, themCpu, them / us);
        }
    }
    const double ourBest = *std::min_element(ours.begin(), ours.end()),
                 theirBest = *std::min_element(theirs.begin(), theirs.end());
    const double ourMedian = median(ours), theirMedian = median(theirs);
    state.counters["recorder_fps_best"] = FRAMES / ourBest;
    state.counters["recorder_fps_median"] = FRAMES / ourMedian;
    state.counters["ffmpeg_fps_best"] = FRAMES / theirBest;
    state.counters["ffmpeg_fps_median"] = FRAMES / theirMedian;
    state.counters["ratio_best"] = theirBest / ourBest;
    state.counters["ratio_median"] = theirMedian / ourMedian;
    state.counters["ratio_pairs_median"] = median(ratios);
    // The processor time each side takes: what decides a machine with fewer cores than threads.
    state.counters["recorder_cpu_s_median"] = median(ourCpu);
    state.counters["ffmpeg_cpu_s_median"] = median(theirCpu);
}

// The recorder's encoder with its conversion on one thread (only encoding beside it) and spread
// over the threads it takes by itself: what each half of the pipeline gives.
void BM_RecorderEncoder(benchmark::State& state) {
    if (frames().size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    const std::string path = scratch("ormaline-bench-recorder.mp4");
    double elapsed = 0;
    for (auto _ : state) {
        std::string error;
        elapsed = recordFromMemory(path, error, static_cast<int>(state.range(0)));
        if (elapsed < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(elapsed);
    }
    std::filesystem::remove(path);
    state.counters["fps"] = elapsed > 0 ? FRAMES / elapsed : 0;
}

void BM_Conversion(benchmark::State& state) {
    const auto& pictures = frames();
    if (pictures.size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    services::FrameConverter converter;
    std::string error;
    if (!converter.open(WIDTH, HEIGHT, static_cast<int>(state.range(0)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = WIDTH;
    picture->height = HEIGHT;
    av_frame_get_buffer(picture, 0);
    size_t i = 0;
    for (auto _ : state) converter.convert(pictures[i++ % DISTINCT].data(), *picture);
    av_frame_free(&picture);
    state.counters["threads"] = converter.threads();
}

// One headless context for the whole program, as the app has one.
engine::GpuContext* gpu() {
    static std::unique_ptr<engine::GpuContext> context = engine::GpuContext::createHeadless(WIDTH, HEIGHT);
    return context.get();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The other way to convert: a shader pass on the GPU before read-back. Its floor is one
// full-screen pass at 1080 × 1920, measured here as a plain blit (a conversion pass would add
// a quarter-size chroma pass and the colour matrix), and the read-back it shrinks: 8 MB of RGBA
// against 3 MB of YUV 4:2:0. Where the GPU is the CPU (llvmpipe, as on CI), cpu_ms is what the
// pass takes from the encoder's cores.
void BM_GpuPassAndReadBack(benchmark::State& state) {
    if (!gpu()) {
        state.SkipWithError("no GPU context");
        return;
    }
    engine::Texture picture(WIDTH, HEIGHT);
    picture.pixels() = frames().empty() ? std::vector<uint8_t>(static_cast<size_t>(WIDTH) * HEIGHT * 4) : frames()[0];
    picture.apply();
    auto target = std::make_shared<engine::RenderTarget>(WIDTH, HEIGHT, 0);
    engine::Texture readBack(WIDTH, HEIGHT);
    const bool pass = state.range(0) == 0;
    engine::Graphics::blit(picture, target.get());
    glFinish();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        if (pass) {
            engine::Graphics::blit(picture, target.get());
            glFinish();
        } else {
            engine::RenderTarget::active(target.get());
            if (!engine::Graphics::readPixels(readBack, 0, 0, WIDTH, HEIGHT)) {
                state.SkipWithError("read-back failed");
                break;
            }
            engine::RenderTarget::active(nullptr);
        }
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

// The AR view as the app draws it: the start scene over the back camera's live picture.
struct ArView {
    services::FfmpegCamera camera{services::parseCameraSource("test", services::CameraFacing::BACK)};
    engine::Camera* view = nullptr;

    bool build() {
        if (!gpu()) return false;
        engine::SceneManager::buildList({"Start"});
        engine::DataFolders::shipped(ORMALINE_SOURCE_DIR "/resources");
        engine::SceneManager::loadScene(0);
        view = engine::Camera::main();
        if (!view) return false;
        camera.startPreview(nullptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (camera.frameCount() == 0 && std::chrono::steady_clock::now() < until) {
            engine::MainThread::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (camera.frameCount() == 0) return false;
        view->sceneObject().addComponent<engine::CameraBackground>()->texture(camera.previewTexture());
        return true;
    }

    // One frame of the frame loop: the AR camera draws into target, which is then shown on the
    // screen; finished on the GPU before it returns.
    void render(const std::shared_ptr<engine::RenderTarget>& target) {
        view->targetTexture(target);
        engine::Input::beginFrame(1.0f / 30.0f);
        engine::FrameLoop::tick(1.0f / 30.0f);
        engine::Graphics::blit(*target->colorTexture(), nullptr);
        glFinish();
    }
};

// A frame loop at 30 frames per second for `frames` slots: it draws when a slot is due and, when a
// frame took so long that later slots have passed, skips them, as a display's frame loop does.
struct Pacing {
    long drawn = 0, missed = 0;
    double drawSeconds = 0, afterSeconds = 0;  // per frame: drawing; what `after` does with it
};

template <typename Draw, typename After> Pacing pace(int frames, Draw draw, After after) {
    Pacing p;
    const auto start = std::chrono::steady_clock::now();
    for (long slot = 0; slot < frames; ++slot) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(slot * FRAME_NS));
        const auto begin = std::chrono::steady_clock::now();
        draw();
        const auto drawn = std::chrono::steady_clock::now();
        after();
        p.drawSeconds += std::chrono::duration<double>(drawn - begin).count();
        p.afterSeconds += seconds(drawn);
        ++p.drawn;
        const long now = static_cast<long>((std::chrono::steady_clock::now() - start).count() / FRAME_NS);
        if (now > slot + 1) {
            p.missed += std::min<long>(now, frames) - slot - 1;
            slot = now - 1;
        }
    }
    return p;
}

// Real time: the frame loop draws the AR view and commits it, the microphone sends sound from a
// thread of its own, the camera's test scene is decoded by its own thread, as in the app. The
// same frames are first drawn without recording, for what the recording adds. Counters:
// frames (committed), missed (frame slots the loop was too late for), dropped (frames the
// encoder was too far behind for), render_ms and commit_ms (per frame on the frame loop:
// drawing; read-back and queueing), render_alone_ms and render_alone_missed (without recording),
// cpu_ms (every thread of the process, per frame), render_cpu_ms (the same without recording) and
// encode_cpu_ms (what recording adds: the difference).
void BM_RealtimeRecording(benchmark::State& state) {
    ArView ar;
    if (!ar.build()) {
        state.SkipWithError("no GPU context, scene or camera picture");
        return;
    }
    long dropped = 0;
    Pacing alone, recording;
    double cpuMs = 0, renderCpuMs = 0;
    for (auto _ : state) {
        {
            auto target = std::make_shared<engine::RenderTarget>(WIDTH, HEIGHT, 0);
            const double cpuStart = processCpuSeconds();
            alone = pace(
                90, [&] { ar.render(target); }, [] {});
            renderCpuMs = (processCpuSeconds() - cpuStart) * 1000 / static_cast<double>(alone.drawn);
        }
        std::string path;
        double cpuStart = processCpuSeconds();
        {
            services::FfmpegMp4Recorder recorder(settings());
            path = recorder.path();
            services::RealtimeClock clock;
            const auto target = recorder.acquireFrame();
            std::atomic<bool> running{true};
            const auto start = std::chrono::steady_clock::now();
            std::thread microphone([&] {
                const auto sound = tone(1024);
                for (long long n = 0; running; ++n) {
                    std::this_thread::sleep_until(start + std::chrono::nanoseconds((n + 1) * AUDIO_BUFFER_NS));
                    recorder.commitSamples(sound, clock.timestamp() - AUDIO_BUFFER_NS);
                }
            });
            recording = pace(
                FRAMES, [&] { ar.render(target); }, [&] { recorder.commitFrame(*target, clock.timestamp()); });
            running = false;
            microphone.join();
            recorder.finishWriting();
            dropped = recorder.droppedFrames();
            ar.view->targetTexture(nullptr);
        }  // waits for the file
        cpuMs = (processCpuSeconds() - cpuStart) * 1000 / static_cast<double>(recording.drawn);
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    ar.camera.stopPreview();
    const auto perFrame = [](double total, long frames) {
        return frames > 0 ? total * 1000 / static_cast<double>(frames) : 0;
    };
    state.counters["frames"] = static_cast<double>(recording.drawn);
    state.counters["missed"] = static_cast<double>(recording.missed);
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["dropped_pct"] =
        recording.drawn > 0 ? 100.0 * static_cast<double>(dropped) / static_cast<double>(recording.drawn) : 0;
    state.counters["render_ms"] = perFrame(recording.drawSeconds, recording.drawn);
    state.counters["commit_ms"] = perFrame(recording.afterSeconds, recording.drawn);
    state.counters["render_alone_ms"] = perFrame(alone.drawSeconds, alone.drawn);
    state.counters["render_alone_missed"] = static_cast<double>(alone.missed);
    state.counters["render_cpu_ms"] = renderCpuMs;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["encode_cpu_ms"] = cpuMs - renderCpuMs;
}

}  // namespace

BENCHMARK(BM_RecorderAgainstFfmpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecorderEncoder)
    ->ArgName("conversionThreads")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Conversion)->ArgName("threads")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GpuPassAndReadBack)->ArgName("readBack")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealtimeRecording)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
