#pragma once
// The layout of the offline basemap file that tools/mapdata writes at build time and the offline
// tile renderer maps from disk. Little-endian, 8-byte aligned, read in place.
//
// The world (Web Mercator, x and y from 0 to 1, y down from the north) is cut into the tiles of a
// few zoom bands. Each band holds its geometry simplified for the zooms it draws and clipped into
// the cells of one zoom (its cellZoom), so a tile reads one cell. A cell that a layer covers whole
// is written at the coarsest level where that holds (a cell of the open sea stops being split),
// so a reader that finds no entry for a cell looks at its ancestors.
//
//   Header, Band bands[bandCount], then per band Entry entries[entryCount] sorted by key, then
//   the payloads.
//
// A payload: uint32 ringCount[LAYERS], then per layer its rings or lines, each a uint32 point
// count and that many Points in the cell's own units (0..POINT_SCALE across the cell).
#include <cstdint>

namespace services::offlinemap {

inline constexpr char MAGIC[8] = {'O', 'R', 'M', 'B', 'M', 'A', 'P', '1'};
inline constexpr uint32_t POINT_SCALE = 65535;

// What a cell holds, in the order drawn. Sea and lakes are areas (even-odd rings), borders lines.
enum Layer : int { SEA = 0, LAKES = 1, BORDERS = 2, LAYERS = 3 };

// A layer's state in an entry.
enum Cover : uint8_t { EMPTY = 0, FULL = 1, SHAPES = 2 };

struct Header {
    char magic[8];
    uint32_t bandCount;
    uint32_t reserved;
};

struct Band {
    uint8_t cellZoom;
    uint8_t minZoom;  // the tile zooms drawn from this band
    uint8_t maxZoom;
    uint8_t reserved[5];
    uint64_t entryCount;
    uint64_t entriesOffset;
};

struct Entry {
    uint64_t key;            // cellKey(level, x, y)
    uint64_t payloadOffset;  // 0 when no layer has shapes here
    uint8_t cover[LAYERS];
    uint8_t reserved[5];
};

struct Point {
    uint16_t x, y;
};

static_assert(sizeof(Header) == 16);
static_assert(sizeof(Band) == 24);
static_assert(sizeof(Entry) == 24);

inline uint64_t cellKey(int level, uint32_t x, uint32_t y) {
    return (static_cast<uint64_t>(level) << 56) | (static_cast<uint64_t>(y) << 28) | x;
}

}  // namespace services::offlinemap
