#pragma once
// The offline basemap file (OfflineMapFormat.h), mapped from disk and checked when opened: for a
// tile, the cells of the band that draws its zoom, each with its sea, lake and border shapes.
// Read-only after opening, so any thread may ask.
#include <memory>
#include <string>
#include <vector>

#include "services/map/WebMercator.h"
#include "services/map/linux/OfflineMapFormat.h"
#include "services/places/linux/MappedFile.h"

namespace services {

class OfflineBasemap {
public:
    explicit OfflineBasemap(const std::string& path);

    bool isOpen() const { return _header != nullptr; }
    const std::string& why() const { return _why; }
    // A short stamp of the file (size and time), so cached tiles of older data are not reused.
    const std::string& version() const { return _version; }

    struct Shape {
        const offlinemap::Point* points;
        uint32_t count;
    };
    // What one cell holds. x0, y0, size place the cell in the world (0..1).
    struct Cell {
        double x0 = 0, y0 = 0, size = 1;
        offlinemap::Cover cover[offlinemap::LAYERS] = {};
        std::vector<Shape> shapes[offlinemap::LAYERS];
    };
    // The cells covering a tile, from the band for its zoom. Cells where nothing at all is drawn
    // (only land) are left out.
    std::vector<Cell> cellsFor(const TileId& tile) const;

private:
    const offlinemap::Entry* find(const offlinemap::Band& band, int level, uint32_t x, uint32_t y) const;
    bool readCell(const offlinemap::Band& band, uint32_t x, uint32_t y, Cell& cell) const;

    std::unique_ptr<MappedFile> _file;
    std::string _why, _version;
    const offlinemap::Header* _header = nullptr;
    const offlinemap::Band* _bands = nullptr;
};

}  // namespace services
