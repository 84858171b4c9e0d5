/*
 * Checks a mapped basemap file once, then answers tile requests straight from the mapped bytes.
 * The constructor validates the header, the band table, each band's entry range and the payload
 * offsets, and publishes the pointers that mark the file open just when all of that passes. For a
 * tile, a band is chosen by zoom, the tile is turned into a range of that band's cells, and each
 * cell is looked up by key and its shapes listed. The shapes point into the mapping, so they are
 * valid only as long as this object lives.
 */
#include "services/map/linux/OfflineBasemap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace services {
namespace {

namespace om = offlinemap;

}  // namespace

OfflineBasemap::OfflineBasemap(const std::string& path) : _file(std::make_unique<MappedFile>(path)) {
    if (!_file->isOpen()) {
        _why = _file->why();
        return;
    }
    const uint8_t* base = _file->data();
    const size_t size = _file->size();
    // The size test must come first: it keeps the magic comparison, and the header reads below,
    // inside the mapping.
    if (size < sizeof(om::Header) || std::memcmp(base, om::MAGIC, sizeof om::MAGIC) != 0) {
        _why = "it is not a basemap of this version";
        return;
    }
    const auto* header = reinterpret_cast<const om::Header*>(base);
    if (header->bandCount == 0 || header->bandCount > 16 ||
        sizeof(om::Header) + header->bandCount * sizeof(om::Band) > size) {
        _why = "its band table does not fit in it";
        return;
    }
    const auto* bands = reinterpret_cast<const om::Band*>(base + sizeof(om::Header));
    for (uint32_t b = 0; b < header->bandCount; ++b) {
        const om::Band& band = bands[b];
        // The offset is compared with the size before the subtraction, so the subtraction cannot
        // wrap, and dividing the room left avoids multiplying a huge entryCount past 64 bits.
        if (band.cellZoom > mercator::MAX_ZOOM || band.entriesOffset % 8 ||
            band.entriesOffset > size || band.entryCount > (size - band.entriesOffset) / sizeof(om::Entry)) {
            _why = "a band's cells do not fit in it";
            return;
        }
        // Each payload's header must lie inside the file; the shapes are checked as they are read.
        const auto* entries = reinterpret_cast<const om::Entry*>(base + band.entriesOffset);
        for (uint64_t i = 0; i < band.entryCount; ++i)
            if (entries[i].payloadOffset &&
                (entries[i].payloadOffset % 4 || entries[i].payloadOffset > size - sizeof(uint32_t) * om::LAYERS)) {
                _why = "a cell points outside the file";
                return;
            }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        _version = std::to_string(info.st_size) + "-" + std::to_string(static_cast<long long>(info.st_mtime));
    // Set last, because isOpen() tests _header: a return above leaves it null and the object
    // closed, with the reason in _why.
    _header = header;
    _bands = bands;
}

// Binary search on the key, which needs the entries sorted. Halving x and y steps to the parent
// cell: level 5 (13, 9) is tried first, then level 4 (6, 4), then level 3 (3, 2), down to level 0.
// Null means that neither the cell nor an ancestor has an entry.
const om::Entry* OfflineBasemap::find(const om::Band& band, int level, uint32_t x, uint32_t y) const {
    const auto* entries = reinterpret_cast<const om::Entry*>(_file->data() + band.entriesOffset);
    const auto* end = entries + band.entryCount;
    // A cell without an entry of its own takes that of the nearest ancestor that was left whole.
    for (; level >= 0; --level, x >>= 1, y >>= 1) {
        const uint64_t key = om::cellKey(level, x, y);
        const auto* at = std::lower_bound(entries, end, key, [](const om::Entry& e, uint64_t k) { return e.key < k; });
        if (at != end && at->key == key) return at;
    }
    return nullptr;
}

bool OfflineBasemap::readCell(const om::Band& band, uint32_t x, uint32_t y, Cell& cell) const {
    const om::Entry* entry = find(band, band.cellZoom, x, y);
    if (!entry) return false;
    // The cell keeps the place and size that were asked for even when the entry is an ancestor's,
    // so a full cover fills this cell alone.
    cell.size = 1.0 / static_cast<double>(1u << band.cellZoom);
    cell.x0 = x * cell.size;
    cell.y0 = y * cell.size;
    for (int l = 0; l < om::LAYERS; ++l) cell.cover[l] = static_cast<om::Cover>(entry->cover[l]);
    if (!entry->payloadOffset) return true;
    const uint8_t* base = _file->data();
    const size_t size = _file->size();
    uint32_t counts[om::LAYERS];
    std::memcpy(counts, base + entry->payloadOffset, sizeof counts);
    size_t at = entry->payloadOffset + sizeof counts;
    for (int l = 0; l < om::LAYERS; ++l)
        for (uint32_t s = 0; s < counts[l]; ++s) {
            if (at + 4 > size) return true;
            uint32_t n = 0;
            std::memcpy(&n, base + at, 4);
            at += 4;
            // Dividing the bytes left by the point size keeps a large count from overflowing the
            // test.
            if (n > (size - at) / sizeof(om::Point)) return true;  // cut short: what was read stands
            cell.shapes[l].push_back({reinterpret_cast<const om::Point*>(base + at), n});
            at += n * sizeof(om::Point);
        }
    return true;
}

std::vector<OfflineBasemap::Cell> OfflineBasemap::cellsFor(const TileId& tile) const {
    std::vector<Cell> cells;
    if (!isOpen() || tile.zoom < 0 || tile.zoom > mercator::MAX_ZOOM) return cells;
    const om::Band* band = nullptr;
    for (uint32_t b = 0; b < _header->bandCount; ++b)
        if (tile.zoom >= _bands[b].minZoom && tile.zoom <= _bands[b].maxZoom) band = &_bands[b];
    // A zoom that no band claims is drawn from the last band in the table.
    if (!band) band = &_bands[_header->bandCount - 1];
    const int cz = band->cellZoom;
    const long long across = mercator::tilesAcross(tile.zoom);
    // Columns wrap around the world and rows do not: at zoom 2, column -1 becomes 3, while row -1
    // gives no cells.
    const long long tx = ((tile.x % across) + across) % across, ty = tile.y;
    if (ty < 0 || ty >= across) return cells;
    uint32_t fromX, fromY, toX, toY;
    if (tile.zoom >= cz) {
        fromX = toX = static_cast<uint32_t>(tx >> (tile.zoom - cz));
        fromY = toY = static_cast<uint32_t>(ty >> (tile.zoom - cz));
    } else {
        // A tile coarser than the cells spans a square of them: tile column 5 at zoom 4 with cells
        // of zoom 6 has a shift of 2 and covers columns 20 to 23.
        const int shift = cz - tile.zoom;
        fromX = static_cast<uint32_t>(tx << shift);
        fromY = static_cast<uint32_t>(ty << shift);
        toX = fromX + (1u << shift) - 1;
        toY = fromY + (1u << shift) - 1;
    }
    for (uint32_t y = fromY; y <= toY; ++y)
        for (uint32_t x = fromX; x <= toX; ++x) {
            Cell cell;
            if (readCell(*band, x, y, cell)) cells.push_back(std::move(cell));
        }
    return cells;
}

}  // namespace services
