// Recording speed: 300 frames of 1080 × 1920 with stereo sound at 44,100 Hz, encoded by the
// recorder's encoder and, for comparison, by the ffmpeg command line from the same raw frames with
// the same codec settings. A third run records in real time at 30 frames per second, as the app
// does, and counts the frames the encoder could not keep up with.
//
//   bench_media_recorder                        all cores
//   taskset -c 0,1 bench_media_recorder         two cores, as on the smallest phones and CI
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <thread>

#include "engine/core/MainThread.h"
#include "engine/render/Texture.h"
#include "services/camera/linux/FfmpegCamera.h"
#include "services/camera/linux/CameraSource.h"
#include "services/camera/linux/FeedDecoder.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "services/media/linux/Mp4Encoder.h"

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920, FRAMES = 300, DISTINCT = 30, RATE = 44100;
constexpr long long FRAME_NS = 1'000'000'000LL / 30;

// Thirty pictures of the moving test scene, played in a loop: content the encoder has to work on.
const std::vector<std::vector<uint8_t>>& frames() {
    static std::vector<std::vector<uint8_t>> pictures = [] {
        std::vector<std::vector<uint8_t>> out;
        services::CameraSource source = services::parseCameraSource("test:1080x1920", services::CameraFacing::BACK);
        services::FeedDecoder decoder;
        std::string error;
        if (!decoder.open(source, [] { return false; }, error)) return out;
        services::DecodedFrame frame;
        while (static_cast<int>(out.size()) < DISTINCT && decoder.next(frame, error) == services::FeedDecoder::Result::Frame)
            out.push_back(frame.pixels);
        return out;
    }();
    return pictures;
}

std::vector<float> tone(int frameCount) {
    std::vector<float> samples(static_cast<size_t>(frameCount) * 2);
    for (int i = 0; i < frameCount; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.25f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / RATE));
    return samples;
}

services::RecorderSettings settings() {
    services::RecorderSettings s;
    s.width = WIDTH;
    s.height = HEIGHT;
    return s;
}

std::string scratch(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

double ffmpegCommandLineSeconds = 0;

void BM_RecorderEncoder(benchmark::State& state) {
    const auto& pictures = frames();
    if (pictures.size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    const auto sound = tone(1024);
    const std::string path = scratch("ormaline-bench-recorder.mp4");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        services::Mp4Encoder encoder;
        std::string error;
        if (!encoder.open(path, settings(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        long long audioAt = 0;
        for (int i = 0; i < FRAMES; ++i) {
            const long long at = i * FRAME_NS;
            while (audioAt <= at) {
                encoder.writeAudio(sound, audioAt, error);
                audioAt += 1024LL * 1'000'000'000LL / RATE;
            }
            encoder.writeVideo(pictures[static_cast<size_t>(i % DISTINCT)].data(), at, error);
        }
        encoder.finish(error);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["fps"] = FRAMES / seconds;
    std::filesystem::remove(path);
}

void BM_FfmpegCommandLine(benchmark::State& state) {
    const auto& pictures = frames();
    if (pictures.size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    const std::string audio = scratch("ormaline-bench-audio.f32"), out = scratch("ormaline-bench-cli.mp4");
    {
        const auto sound = tone(RATE * FRAMES / 30);
        FILE* f = std::fopen(audio.c_str(), "wb");
        std::fwrite(sound.data(), sizeof(float), sound.size(), f);
        std::fclose(f);
    }
    // The recorder's settings: libx264 veryfast, yuv420p, 5,909,760 bit/s, a key frame every
    // 3 s, no B-frames, BT.709; AAC at 128 kbit/s; the index at the front.
    const std::string command =
        "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s " + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
        " -r 30 -i - -f f32le -ar 44100 -ac 2 -i " + audio +
        " -vf scale=out_color_matrix=bt709 -c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 5909760 -g 90 -bf 0"
        " -c:a aac -b:a 128k -movflags +faststart " + out;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "w");
        for (int i = 0; i < FRAMES; ++i) {
            const auto& p = pictures[static_cast<size_t>(i % DISTINCT)];
            std::fwrite(p.data(), 1, p.size(), pipe);
        }
        pclose(pipe);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ffmpegCommandLineSeconds = seconds;
    state.counters["fps"] = FRAMES / seconds;
    std::filesystem::remove(audio);
    std::filesystem::remove(out);
}

// Real time: a frame every 1/30 s from this thread (the frame loop) and sound from another (the
// microphone), through the recorder's queue, while the back camera's test scene is decoded as in
// the app. Dropped frames mean the encoder fell behind.
void BM_RealtimeRecording(benchmark::State& state) {
    const auto& pictures = frames();
    if (pictures.size() != DISTINCT) {
        state.SkipWithError("no test scene");
        return;
    }
    engine::Texture frame(WIDTH, HEIGHT);
    long dropped = 0;
    double lateMs = 0;
    services::FfmpegCamera camera(services::parseCameraSource("test", services::CameraFacing::BACK));
    camera.startPreview(nullptr);
    for (auto _ : state) {
        std::string path;
        {
            services::FfmpegMp4Recorder recorder(settings());
            path = recorder.path();
            std::atomic<bool> recording{true};
            const auto start = std::chrono::steady_clock::now();
            std::thread microphone([&] {
                const auto sound = tone(1024);
                long long n = 0;
                while (recording) {
                    const auto due = start + std::chrono::nanoseconds((n + 1) * 1024LL * 1'000'000'000LL / RATE);
                    std::this_thread::sleep_until(due);
                    recorder.commitSamples(sound, n * 1024LL * 1'000'000'000LL / RATE);
                    ++n;
                }
            });
            for (int i = 0; i < FRAMES; ++i) {
                const auto due = start + std::chrono::nanoseconds(i * FRAME_NS);
                std::this_thread::sleep_until(due);
                engine::MainThread::drain();
                lateMs = std::max(lateMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count());
                frame.pixels() = pictures[static_cast<size_t>(i % DISTINCT)];
                recorder.commitFrame(frame, i * FRAME_NS);
            }
            recording = false;
            microphone.join();
            recorder.finishWriting();
            dropped = recorder.droppedFrames();
        }  // waits for the file
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    state.counters["camera_frames"] = static_cast<double>(camera.frameCount());
    camera.stopPreview();
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["frames"] = FRAMES;
    state.counters["worst_late_ms"] = lateMs;
}

}  // namespace

BENCHMARK(BM_FfmpegCommandLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecorderEncoder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealtimeRecording)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
