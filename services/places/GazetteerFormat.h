#pragma once
// The layout of the offline gazetteer file that tools/mapdata writes at build time and the app
// maps from disk. Little-endian, every block 8-byte aligned, read in place (no parsing at start).
//
//   Header
//   uint32 cellStart[CELLS + 1]   the places of cell c are places[cellStart[c] .. cellStart[c+1])
//   Place  places[placeCount]     by cell, and within a cell by population, largest first
//   uint32 regionName[regionCount]  offsets into the string block
//   char   strings[stringBytes]   UTF-8, each ended by a NUL
//
// A cell is half a degree of latitude by half a degree of longitude, counted from (-90, -180),
// row by row.
#include <cstdint>

namespace services::gazetteer {

inline constexpr char MAGIC[8] = {'O', 'R', 'M', 'P', 'L', 'C', 'E', '1'};
inline constexpr int CELLS_PER_DEGREE = 2;
inline constexpr int CELL_COLUMNS = 360 * CELLS_PER_DEGREE;
inline constexpr int CELL_ROWS = 180 * CELLS_PER_DEGREE;
inline constexpr int CELLS = CELL_COLUMNS * CELL_ROWS;
inline constexpr uint32_t NO_REGION = 0xFFFFFFFFu;
inline constexpr double COORDINATE_SCALE = 1e5;  // degrees as integers of 1e-5 (about a metre)

struct Header {
    char magic[8];
    uint32_t placeCount;
    uint32_t regionCount;
    uint64_t stringBytes;
    uint64_t cellsOffset;
    uint64_t placesOffset;
    uint64_t regionsOffset;
    uint64_t stringsOffset;
};

struct Place {
    int32_t latitude;   // degrees * COORDINATE_SCALE
    int32_t longitude;  // degrees * COORDINATE_SCALE
    uint32_t population;
    uint32_t name;    // offset into the string block
    uint32_t region;  // index into regionName, or NO_REGION
    char country[2];  // ISO 3166-1 alpha-2
    uint16_t flags;   // PART_OF_CITY
};

// A numbered district of a city, named by the city: it names positions but is no label of its own.
inline constexpr uint16_t PART_OF_CITY = 1;
static_assert(sizeof(Place) == 24);
static_assert(sizeof(Header) == 56);

inline int cellOf(double latitude, double longitude) {
    int row = static_cast<int>((latitude + 90.0) * CELLS_PER_DEGREE);
    int column = static_cast<int>((longitude + 180.0) * CELLS_PER_DEGREE);
    row = row < 0 ? 0 : row >= CELL_ROWS ? CELL_ROWS - 1 : row;
    column = column < 0 ? 0 : column >= CELL_COLUMNS ? CELL_COLUMNS - 1 : column;
    return row * CELL_COLUMNS + column;
}

}  // namespace services::gazetteer
