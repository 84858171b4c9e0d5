/*
 * Answers place lookups straight from the mapped gazetteer file, without copying its tables. The
 * constructor checks each offset, range and index once and keeps its pointers only if all hold,
 * which lets the lookups read without bounds checks. nearest turns its reach into a box of
 * degrees, has forEachIn visit the grid cells that the box touches, and scores each place found
 * there.
 */
#include "services/places/linux/GazetteerIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace services {
namespace {

namespace gz = gazetteer;
constexpr double KM_PER_DEGREE = 111.195;

// Compares by subtraction, since offset + bytes could overflow with a damaged header. Offsets must
// be multiples of 8 because the tables are read in place through typed pointers.
bool blockFits(uint64_t offset, uint64_t bytes, size_t size) {
    return offset % 8 == 0 && offset <= size && bytes <= size - offset;
}

}  // namespace

GazetteerIndex::GazetteerIndex(const std::string& path) : _file(std::make_unique<MappedFile>(path)) {
    if (!_file->isOpen()) {
        _why = _file->why();
        return;
    }
    const size_t size = _file->size();
    const uint8_t* base = _file->data();
    // The size is tested first, so that neither the magic nor the header is read past the end of
    // the file.
    if (size < sizeof(gz::Header) || std::memcmp(base, gz::MAGIC, sizeof gz::MAGIC) != 0) {
        _why = "it is not a gazetteer of this version";
        return;
    }
    const auto* header = reinterpret_cast<const gz::Header*>(base);
    if (!blockFits(header->cellsOffset, (gz::CELLS + 1ull) * 4, size) ||
        !blockFits(header->placesOffset, uint64_t{header->placeCount} * sizeof(gz::Place), size) ||
        !blockFits(header->regionsOffset, uint64_t{header->regionCount} * 4, size) ||
        header->stringsOffset > size || header->stringBytes > size - header->stringsOffset ||
        header->stringBytes == 0 || base[header->stringsOffset + header->stringBytes - 1] != '\0') {
        _why = "it is cut short or its parts do not fit in it";
        return;
    }
    const auto* cells = reinterpret_cast<const uint32_t*>(base + header->cellsOffset);
    // Rising starts that never pass placeCount keep every cell's range inside the place table. The
    // table has CELLS + 1 entries, so c + 1 is valid for the last cell too.
    for (int c = 0; c < gz::CELLS; ++c)
        if (cells[c] > cells[c + 1] || cells[c + 1] > header->placeCount) {
            _why = "its cell table is out of order";
            return;
        }
    // Every name and region the places point at lies inside the file; checked once here so that
    // lookups need not.
    const auto* places = reinterpret_cast<const gz::Place*>(base + header->placesOffset);
    const auto* regions = reinterpret_cast<const uint32_t*>(base + header->regionsOffset);
    for (uint32_t i = 0; i < header->placeCount; ++i)
        if (places[i].name >= header->stringBytes ||
            (places[i].region != gz::NO_REGION && places[i].region >= header->regionCount)) {
            _why = "a place points outside the file";
            return;
        }
    for (uint32_t i = 0; i < header->regionCount; ++i)
        if (regions[i] >= header->stringBytes) {
            _why = "a region points outside the file";
            return;
        }
    // Assigned only after the last check, so a refused file leaves none of these pointing into it.
    _header = header;
    _cells = cells;
    _regions = regions;
    _strings = reinterpret_cast<const char*>(base + header->stringsOffset);
    _places = places;
}

// The cap is reached at nine million people (0.005 * 3000 = 15); nearest relies on it for the size
// of its search.
double GazetteerIndex::extentKm(uint32_t population) {
    // About a city's built-up radius: some 7 km for two million people, 1.5 km for a hundred
    // thousand, a few hundred metres for a village.
    return std::min(15.0, 0.005 * std::sqrt(static_cast<double>(population)));
}

// Reads up to the NUL; the constructor made sure that the string block ends with one, so this
// stops inside the file.
std::string GazetteerIndex::text(uint64_t offset) const { return std::string(_strings + offset); }

std::string GazetteerIndex::regionOf(const gazetteer::Place& place) const {
    return place.region == gz::NO_REGION ? std::string() : text(_regions[place.region]);
}

// Picks the place whose estimated edge, not centre, is closest. A city of two million 9 km away
// scores 9 - 7.07 = 1.93 and beats a village of 400 people 3 km away, at 3 - 0.1 = 2.9. The result
// points into the mapped file and is null when no place scores below REACH_KM.
const gazetteer::Place* GazetteerIndex::nearest(double latitude, double longitude) const {
    if (!isOpen() || !std::isfinite(latitude) || !std::isfinite(longitude)) return nullptr;
    latitude = std::clamp(latitude, -90.0, 90.0);
    longitude = std::remainder(longitude, 360.0);
    // Far enough for the largest place's extent plus the reach.
    const double searchKm = REACH_KM + 15.0;
    const double dLat = searchKm / KM_PER_DEGREE;
    const double cosLat = std::cos(latitude * M_PI / 180.0);
    // Degrees of longitude shrink towards the poles: at 60 degrees north the box is twice as many
    // degrees wide. Close to a pole the division would blow up, so the whole circle is searched.
    const double dLon = cosLat > 1e-3 ? std::min(180.0, searchKm / (KM_PER_DEGREE * cosLat)) : 180.0;

    const gz::Place* best = nullptr;
    double bestScore = REACH_KM;
    forEachIn(latitude - dLat, longitude - dLon, latitude + dLat, longitude + dLon, 0, [&](const gz::Place& p) {
        const double pLat = p.latitude / gz::COORDINATE_SCALE, pLon = p.longitude / gz::COORDINATE_SCALE;
        // Equirectangular distance: exact enough within a few tens of kilometres.
        const double x = std::remainder(pLon - longitude, 360.0) * std::cos((pLat + latitude) * M_PI / 360.0);
        const double y = pLat - latitude;
        const double km = std::sqrt(x * x + y * y) * KM_PER_DEGREE;
        const double score = km - extentKm(p.population);
        if (score < bestScore || (score == bestScore && best && p.population > best->population)) {
            bestScore = score;
            best = &p;
        }
    });
    return best;
}

// Visits whole cells, so places somewhat outside the box are passed on too; a caller that needs
// the exact box must test for it.
void GazetteerIndex::forEachIn(double south, double west, double north, double east, uint32_t minPopulation,
                               const std::function<void(const gazetteer::Place&)>& visit) const {
    if (!isOpen()) return;
    const int rowFrom = gz::cellOf(std::max(-90.0, south), 0) / gz::CELL_COLUMNS;
    const int rowTo = gz::cellOf(std::min(90.0, north), 0) / gz::CELL_COLUMNS;
    // Columns, wrapped across the date line; the whole circle at most once.
    const double span = east - west;
    // The extra column covers a box that starts partway through a cell: 0.4 to 1.0 degrees gives
    // ceil(1.2) + 1 = 3 columns.
    const int columns = span >= 360.0 ? gz::CELL_COLUMNS
                                      : static_cast<int>(std::ceil(std::max(0.0, span) * gz::CELLS_PER_DEGREE)) + 1;
    const double westWrapped = std::remainder(west, 360.0);
    const int firstColumn = gz::cellOf(0, westWrapped) % gz::CELL_COLUMNS;
    for (int row = rowFrom; row <= rowTo; ++row)
        for (int i = 0; i < std::min(columns, gz::CELL_COLUMNS); ++i) {
            // The modulo carries the walk from the last column, at 180 degrees, on to the first,
            // at -180.
            const int cell = row * gz::CELL_COLUMNS + (firstColumn + i) % gz::CELL_COLUMNS;
            for (uint32_t at = _cells[cell]; at < _cells[cell + 1]; ++at) {
                const gz::Place& p = _places[at];
                if (p.population < minPopulation) break;  // the rest of the cell is smaller still
                visit(p);
            }
        }
}

}  // namespace services
