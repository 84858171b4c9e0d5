/*
 * Builds a gazetteer file in memory from a short list of places, writes it to disk, and finds the
 * one made by the build. Places are sorted by cell and their names gathered in one block of
 * zero-terminated strings, which the records point into by offset. The header is written last,
 * once the offset of each section is known.
 */
#pragma once
// Small gazetteer files written by the tests in the app's layout, and the build's own one.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/DataFolders.h"
#include "services/places/GazetteerFormat.h"

namespace testing_support {

struct TestPlace {
    double latitude, longitude;
    uint32_t population;
    std::string name, region, country;
};

// The places in the layout the build writes (cells, largest first within a cell).
inline std::string gazetteerBytes(std::vector<TestPlace> places) {
    namespace gz = services::gazetteer;
    std::stable_sort(places.begin(), places.end(), [](const TestPlace& a, const TestPlace& b) {
        const int ca = gz::cellOf(a.latitude, a.longitude), cb = gz::cellOf(b.latitude, b.longitude);
        return ca != cb ? ca < cb : a.population > b.population;
    });
    std::string strings;
    std::vector<uint32_t> regions;
    std::vector<gz::Place> records;
    // One entry more than there are cells, so the places of cell c are those from cells[c] up to
    // cells[c + 1], even for the last cell.
    std::vector<uint32_t> cells(gz::CELLS + 1, 0);
    for (const TestPlace& t : places) {
        gz::Place p{};
        p.latitude = static_cast<int32_t>(t.latitude * gz::COORDINATE_SCALE);
        p.longitude = static_cast<int32_t>(t.longitude * gz::COORDINATE_SCALE);
        p.population = t.population;
        p.name = static_cast<uint32_t>(strings.size());
        strings += t.name + '\0';
        p.region = gz::NO_REGION;
        if (!t.region.empty()) {
            p.region = static_cast<uint32_t>(regions.size());
            // Regions are not shared: two places in the same region each add an entry and a
            // string.
            regions.push_back(static_cast<uint32_t>(strings.size()));
            strings += t.region + '\0';
        }
        std::memcpy(p.country, t.country.data(), 2);
        records.push_back(p);
        ++cells[gz::cellOf(t.latitude, t.longitude) + 1];
    }
    // Counts were stored one slot up, so a running sum turns them into starts: two places in cell
    // 0 and one in cell 1 give 0, 2, 1 and then 0, 2, 3.
    for (int c = 0; c < gz::CELLS; ++c) cells[c + 1] += cells[c];
    std::string out(sizeof(gz::Header), '\0');
    // Pads with zeros to the next multiple of 8, so that each section starts aligned: 13 bytes
    // become 16.
    auto align = [&] { out.resize((out.size() + 7) / 8 * 8, '\0'); };
    auto put = [&](const void* data, size_t bytes) { out.append(static_cast<const char*>(data), bytes); };
    gz::Header h{};
    std::memcpy(h.magic, gz::MAGIC, 8);
    h.placeCount = static_cast<uint32_t>(records.size());
    h.regionCount = static_cast<uint32_t>(regions.size());
    h.stringBytes = strings.size();
    align();
    h.cellsOffset = out.size();
    put(cells.data(), cells.size() * 4);
    align();
    h.placesOffset = out.size();
    put(records.data(), records.size() * sizeof(gz::Place));
    align();
    h.regionsOffset = out.size();
    put(regions.data(), regions.size() * 4);
    align();
    h.stringsOffset = out.size();
    put(strings.data(), strings.size());
    // Fills the space reserved at the front.
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The gazetteer the build made from the fetched data, or "" when setup fetched none.
inline std::string builtGazetteer() {
    const std::string path = engine::DataFolders::findResource("Map/places.bin");
    return std::ifstream(path).good() ? path : "";
}

}  // namespace testing_support
