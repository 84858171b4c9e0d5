// The offline map and place names, on the data the build prepared (skipped without it).
//
// PlaceNameLookup: the name of a position, as the location component asks for it, over positions
// in and around a hundred cities (the nearest place's search, the region, and ICU's country
// name). Target under 50 µs. NearestPlace: the search alone.
//
// OfflineTile/<zoom>/<place>: one 256-pixel tile drawn with Cairo over the Paris basin (inland)
// and the coast at Marseille, at zooms 3, 8, 12 and 15, the nine tiles around the place in turn.
// Target under 30 ms on one core at any zoom.
//
// Memory: in a process of its own, the resident memory the gazetteer adds after 100,000 lookups
// over the whole world (counter places_mb, target under 30), and what the tile renderer adds after
// drawing 400 tiles at every zoom band over Europe (counter tiles_mb; the app's target is under
// 100 MB more than without the offline map).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "engine/storage/DataFolders.h"
#include "services/map/WebMercator.h"
#include "services/map/linux/OfflineTileRenderer.h"
#include "services/places/linux/GazetteerPlaceNames.h"

namespace {

using namespace services;

std::string dataFile(const char* name) {
    const std::string path = engine::DataFolders::findResource(std::string("Map/") + name);
    return std::ifstream(path).good() ? path : "";
}

std::vector<std::pair<double, double>> positionsNearPlaces(const GazetteerIndex& index, size_t count) {
    std::vector<const gazetteer::Place*> big;
    index.forEachIn(-90, -180, 90, 180, 500000, [&](const gazetteer::Place& p) { big.push_back(&p); });
    std::mt19937 random(7);
    std::normal_distribution<double> offset(0, 0.1);  // some ten kilometres around
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < count && !big.empty(); ++i) {
        const gazetteer::Place* p = big[i % std::min<size_t>(big.size(), 100)];
        out.emplace_back(p->latitude / gazetteer::COORDINATE_SCALE + offset(random),
                         p->longitude / gazetteer::COORDINATE_SCALE + offset(random));
    }
    return out;
}

void PlaceNameLookup(benchmark::State& state) {
    if (dataFile("places.bin").empty()) return state.SkipWithError("no offline map data (run scripts/setup.sh)");
    GazetteerPlaceNames names(std::make_shared<const GazetteerIndex>(dataFile("places.bin")));
    auto index = std::make_shared<const GazetteerIndex>(dataFile("places.bin"));
    const auto positions = positionsNearPlaces(*index, 4096);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [lat, lon] = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(names.placeName(lat, lon, "en_US"));
    }
}
BENCHMARK(PlaceNameLookup)->Unit(benchmark::kMicrosecond);

void NearestPlace(benchmark::State& state) {
    if (dataFile("places.bin").empty()) return state.SkipWithError("no offline map data (run scripts/setup.sh)");
    GazetteerIndex index(dataFile("places.bin"));
    const auto positions = positionsNearPlaces(index, 4096);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [lat, lon] = positions[i++ % positions.size()];
        benchmark::DoNotOptimize(index.nearest(lat, lon));
    }
}
BENCHMARK(NearestPlace)->Unit(benchmark::kMicrosecond);

struct Where {
    const char* name;
    double latitude, longitude;
};
constexpr Where PLACES[] = {{"ParisInland", 48.8566, 2.3522}, {"MarseilleCoast", 43.2965, 5.3698}};

void OfflineTile(benchmark::State& state) {
    if (dataFile("basemap.bin").empty() || dataFile("places.bin").empty())
        return state.SkipWithError("no offline map data (run scripts/setup.sh)");
    OfflineTileRenderer renderer(std::make_shared<const OfflineBasemap>(dataFile("basemap.bin")),
                                 std::make_shared<const GazetteerIndex>(dataFile("places.bin")));
    const int zoom = static_cast<int>(state.range(0));
    const Where& where = PLACES[state.range(1)];
    const TileId centre = mercator::tileAt(where.latitude, where.longitude, zoom);
    renderer.render(centre);  // the fonts are loaded once per process, not per tile
    int i = 0;
    for (auto _ : state) {
        const TileId tile{zoom, centre.x + i % 3 - 1, centre.y + (i / 3) % 3 - 1};
        ++i;
        benchmark::DoNotOptimize(renderer.render(tile));
    }
    state.SetLabel(where.name);
}
BENCHMARK(OfflineTile)
    ->ArgsProduct({{3, 8, 12, 15}, {0, 1}})
    ->ArgNames({"zoom", "place"})
    ->Unit(benchmark::kMillisecond);

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// The job's growth of resident memory, measured in a child so nothing else in this process counts.
double grownInChild(double (*job)()) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const double value = job();
        (void)!::write(fds[1], &value, sizeof value);
        std::_Exit(0);
    }
    ::close(fds[1]);
    double value = -1;
    if (::read(fds[0], &value, sizeof value) != sizeof value) value = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return value;
}

double gazetteerGrowth() {
    const double before = residentMb();
    GazetteerPlaceNames names(std::make_shared<const GazetteerIndex>(dataFile("places.bin")));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
    for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(names.placeName(lat(random), lon(random), "en_US"));
    return residentMb() - before;
}

double rendererGrowth() {
    const double before = residentMb();
    OfflineTileRenderer renderer(std::make_shared<const OfflineBasemap>(dataFile("basemap.bin")),
                                 std::make_shared<const GazetteerIndex>(dataFile("places.bin")));
    int drawn = 0;
    for (int zoom : {3, 5, 8, 11, 13, 15}) {
        const TileId c = mercator::tileAt(48.0, 8.0, zoom);
        const int side = zoom < 4 ? 4 : 8;
        for (int dy = 0; dy < side && drawn < 400; ++dy)
            for (int dx = 0; dx < side && drawn < 400; ++dx, ++drawn)
                benchmark::DoNotOptimize(renderer.render({zoom, c.x + dx - side / 2, c.y + dy - side / 2}));
    }
    return residentMb() - before;
}

void Memory(benchmark::State& state) {
    if (dataFile("basemap.bin").empty() || dataFile("places.bin").empty())
        return state.SkipWithError("no offline map data (run scripts/setup.sh)");
    double places = 0, tiles = 0;
    for (auto _ : state) {
        places = grownInChild(gazetteerGrowth);
        tiles = grownInChild(rendererGrowth);
    }
    state.counters["places_mb"] = places;
    state.counters["tiles_mb"] = tiles;
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
