// Prepares the offline map's data at build time from the data packages that scripts/setup.sh
// installs into tools/mapdata/node_modules:
//   ormaline-mapdata places CITIES.pbf ADMIN1.json OUT     the gazetteer of place names
//   ormaline-mapdata basemap SEAS LAKES COUNTRIES OUT      land, water and borders by zoom band
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "tools/mapdata/Basemap.h"
#include "tools/mapdata/Places.h"

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const auto started = std::chrono::steady_clock::now();
    try {
        std::string summary;
        if (what == "places" && argc == 5) summary = mapdata::buildGazetteer(argv[2], argv[3], argv[4]);
        else if (what == "basemap" && argc == 6) summary = mapdata::buildBasemap(argv[2], argv[3], argv[4], argv[5]);
        else {
            std::fprintf(stderr,
                         "usage: ormaline-mapdata places CITIES.pbf ADMIN1.json OUT\n"
                         "       ormaline-mapdata basemap SEAS.geojson LAKES.geojson COUNTRIES.topojson OUT\n");
            return 2;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("ormaline-mapdata %s: %s (%.1f s)\n", what.c_str(), summary.c_str(), seconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ormaline-mapdata %s: %s\n", what.c_str(), e.what());
        return 1;
    }
}
