// The photo library's two heavy jobs.
//
// The saved photo list with 1,000 and 10,000 photos against the platform's own XML serialiser
// (Mono, the peer in tests/photos_library/peer), which reads and writes the same lists in the
// same run, timed inside Mono after a warm-up. mono_read_ratio / mono_write_ratio are Mono's time
// over ours (target: at least 10).
//   SerializeList / DeserializeList: the list's text alone, as Mono's serialiser does it.
//   Save / Load: the whole saved state through the preference store. Save ends in a durable
//   write of the whole text to disk (several megabytes for 10,000 photos), which the disk's
//   flush time bounds; Mono's figure has no disk write in it.
//
// SavePhoto of a 1080 x 1920 capture (the motorcycle still of the shared media, scaled up to the
// screen as the camera feed shows it, with a little sensor noise) against a PNG written with
// libpng's default settings, both written durably. Counters: time_vs_libpng (ours over theirs,
// target at most 1/3) and size_vs_libpng (target at most 1.25).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "photos/SortableDateTime.h"
#include "photos_library/MonoPeer.h"
#include "support/TempDir.h"

namespace {

testing_support::TempDir& dataFolder() {
    static testing_support::TempDir dir;
    static const bool ready = [] {
        engine::DataFolders::persistent(dir.path());
        engine::Log::enabled(false);  // a failed read logs the whole list; nothing fails here
        return true;
    }();
    (void)ready;
    return dir;
}

PhotoList makeList(int count) {
    PhotoList list;
    uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const auto start = photos::parseSortableDateTime("2019-05-04T17:03:09").value();
    for (int i = 0; i < count; ++i) {
        const std::string date = photos::toSortableDateTime(start + std::chrono::minutes(7 * i));
        auto p =
            std::make_shared<PhotoData>(date + std::to_string(1 + i % 9), 51.5f + next() / 100, -0.12f + next() / 100,
                                        SerializableVector3(next() * 4 - 2, next(), next() * 4 - 2),
                                        SerializableQuaternion(0, next() * 0.7f, 0, 0.7f + next() * 0.3f), 1 + i / 50,
                                        "Rue de la Paix " + std::to_string(i) + ", 75002 Paris, France",
                                        i % 5 == 0 ? date : std::string(), i % 5 == 0 ? 0.5f + next() : 1.0f);
        p->starred = i % 7 == 0;
        list.push_back(p);
    }
    return list;
}

struct MonoTimes {
    double readSeconds = 0, writeSeconds = 0;
    std::string problem;
};

// Mono reading and writing the same list, timed inside Mono after a warm-up.
const MonoTimes& monoTimes(int count) {
    static std::map<int, MonoTimes> measured;
    if (auto found = measured.find(count); found != measured.end()) return found->second;
    MonoTimes& times = measured[count];
    static testing_support::TempDir peerDir;
    static photos_testing::MonoPeer peer(peerDir.path());
    if (!peer.available()) {
        times.problem = peer.whyNot();
        return times;
    }
    const std::string file = peerDir.file("list" + std::to_string(count) + ".xml");
    photos_testing::writeFile(file, PlayerData::serialize(makeList(count)));
    const auto run = peer.run({"bench", file, count >= 10000 ? "10" : "60"});
    std::istringstream out(run.output);
    for (std::string word; out >> word;) {
        if (word == "read_seconds") out >> times.readSeconds;
        if (word == "write_seconds") out >> times.writeSeconds;
    }
    if (run.exitCode != 0 || times.readSeconds <= 0) times.problem = "the Mono peer failed: " + run.output;
    return times;
}

void reportAgainstMono(benchmark::State& state, double oursTotal, double monoSeconds, const char* ratioName) {
    const double ours = oursTotal / static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(state.range(0));
    state.counters["ours_seconds"] = ours;
    state.counters["mono_seconds"] = monoSeconds;
    state.counters[ratioName] = monoSeconds / ours;
}

void BM_Save(benchmark::State& state) {
    dataFolder();
    const int count = static_cast<int>(state.range(0));
    PlayerData::Load();
    PlayerData::photos = makeList(count);
    const MonoTimes& mono = monoTimes(count);
    if (!mono.problem.empty()) state.SkipWithError(mono.problem.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PlayerData::Save();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportAgainstMono(state, total, mono.writeSeconds, "mono_write_ratio");
}

void BM_Load(benchmark::State& state) {
    dataFolder();
    const int count = static_cast<int>(state.range(0));
    PlayerData::photos = makeList(count);
    PlayerData::Save();
    const MonoTimes& mono = monoTimes(count);
    if (!mono.problem.empty()) state.SkipWithError(mono.problem.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PlayerData::Load();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (PlayerData::photos.size() != static_cast<size_t>(count)) state.SkipWithError("the list did not load");
    }
    reportAgainstMono(state, total, mono.readSeconds, "mono_read_ratio");
}

// The text of the list alone, written and read, which is what Mono's serialiser does.
void BM_SerializeList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const PhotoList list = makeList(count);
    const MonoTimes& mono = monoTimes(count);
    if (!mono.problem.empty()) state.SkipWithError(mono.problem.c_str());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string text = PlayerData::serialize(list);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(text);
    }
    reportAgainstMono(state, total, mono.writeSeconds, "mono_write_ratio");
}

void BM_DeserializeList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = PlayerData::serialize(makeList(count));
    const MonoTimes& mono = monoTimes(count);
    if (!mono.problem.empty()) state.SkipWithError(mono.problem.c_str());
    double total = 0;
    std::optional<PhotoList> list;
    for (auto _ : state) {
        // The list read before goes once the new one is there, as in Load.
        const auto start = std::chrono::steady_clock::now();
        list = PlayerData::deserialize<PhotoList>(text);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!list || list->size() != static_cast<size_t>(count)) state.SkipWithError("the list did not read");
    }
    reportAgainstMono(state, total, mono.readSeconds, "mono_read_ratio");
}

BENCHMARK(BM_SerializeList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeserializeList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 1080 x 1920 portrait capture: the shared still scaled to cover the screen (bilinear), as the
// camera feed shows it, plus +-2 levels of noise as a camera sensor adds.
std::shared_ptr<engine::Texture> capture() {
    static const std::shared_ptr<engine::Texture> made = [] {
        const auto still = engine::loadImageFile(std::string(ORMALINE_SHARED_MEDIA) + "/motorcycle_left.png");
        auto out = std::make_shared<engine::Texture>(1080, 1920, engine::TextureFormat::ARGB32);
        if (!still) return out;
        const float scale = std::max(1080.0f / still->width(), 1920.0f / still->height());
        const float offsetX = (still->width() * scale - 1080) / 2, offsetY = (still->height() * scale - 1920) / 2;
        uint32_t seed = 1;
        for (int y = 0; y < 1920; ++y)
            for (int x = 0; x < 1080; ++x) {
                const float sx = (x + offsetX) / scale - 0.5f, sy = (y + offsetY) / scale - 0.5f;
                const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
                const float fx = sx - x0, fy = sy - y0;
                const glm::vec4 c =
                    glm::mix(glm::mix(still->getPixel(x0, y0), still->getPixel(x0 + 1, y0), fx),
                             glm::mix(still->getPixel(x0, y0 + 1), still->getPixel(x0 + 1, y0 + 1), fx), fy);
                engine::Color32 p;
                auto channel = [&](float v) {
                    seed = seed * 1664525u + 1013904223u;
                    const int noise = static_cast<int>(seed >> 29) - 4;  // -4..3, then halved
                    return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 255 + 0.5f) + noise / 2, 0, 255));
                };
                p.r = channel(c.r);
                p.g = channel(c.g);
                p.b = channel(c.b);
                p.a = 255;
                out->setPixel32(x, y, p);
            }
        return out;
    }();
    return made;
}

struct LibpngBaseline {
    double seconds = 0;
    size_t bytes = 0;
};

// libpng's defaults, encoded and written the same durable way.
const LibpngBaseline& libpngBaseline() {
    static const LibpngBaseline baseline = [] {
        LibpngBaseline b;
        const auto texture = capture();
        const std::string path = dataFolder().file("baseline.png");
        const int rounds = 5;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            const auto png = engine::encodePng(*texture, engine::PngEncodeOptions::libpngDefaults());
            engine::writeFileDurably(path, png.data(), png.size());
            b.bytes = png.size();
        }
        b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
        return b;
    }();
    return baseline;
}

void BM_SavePhoto1080x1920(benchmark::State& state) {
    dataFolder();
    const auto texture = capture();
    const LibpngBaseline& baseline = libpngBaseline();
    const std::string uid = "2019-05-04T17:03:093";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!PhotoManager::SavePhoto(uid, texture)) state.SkipWithError("SavePhoto failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto ours = std::filesystem::file_size(*PhotoManager::photoPath(uid));
    state.counters["bytes"] = static_cast<double>(ours);
    state.counters["libpng_bytes"] = static_cast<double>(baseline.bytes);
    state.counters["libpng_seconds"] = baseline.seconds;
    state.counters["time_vs_libpng"] = (total / static_cast<double>(state.iterations())) / baseline.seconds;
    state.counters["size_vs_libpng"] = static_cast<double>(ours) / static_cast<double>(baseline.bytes);
}

BENCHMARK(BM_SavePhoto1080x1920)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
