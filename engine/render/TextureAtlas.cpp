/*
 * Packs pictures into cells of shared page textures and returns slots saying where each one went.
 * add fills the first vacant cell and sends just that cell to the GPU; remove frees it and retires
 * a page left with none in use. Entries in _pages are never erased, only emptied and refilled,
 * because slots refer to them by index.
 */
#include "engine/render/TextureAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/render/ImageResize.h"

namespace engine {
namespace {

// Counts how often a cell halves evenly: 96 goes to 48, 24, 12, 6 and 3, so five levels.
int levelsWithinCell(int cellSize) {
    int levels = 0;
    while (cellSize % 2 == 0 && cellSize > 1) {
        cellSize /= 2;
        ++levels;
    }
    return levels;
}

}  // namespace

TextureAtlas::TextureAtlas(int cellSize, int cellsAcross)
    : _cellSize(std::max(1, cellSize)), _cellsAcross(std::max(1, cellsAcross)) {}

size_t TextureAtlas::pageCount() const {
    // An entry without a texture is a retired page awaiting reuse.
    return static_cast<size_t>(std::count_if(_pages.begin(), _pages.end(), [](const Page& p) { return p.texture; }));
}

size_t TextureAtlas::usedCells() const {
    size_t n = 0;
    for (const Page& p : _pages) n += p.usedCount;
    return n;
}

TextureAtlas::Slot TextureAtlas::add(const Texture& picture, int x, int y, int w, int h) {
    x = std::max(0, x);
    y = std::max(0, y);
    w = std::min(w, picture.width() - x);
    h = std::min(h, picture.height() - y);
    // The byte count catches a picture that let its pixels go after upload but kept its size.
    if (w <= 0 || h <= 0 || picture.pixels().size() < static_cast<size_t>(picture.width()) * picture.height() * 4)
        return {};
    std::vector<uint8_t> part(static_cast<size_t>(w) * h * 4);
    for (int row = 0; row < h; ++row)
        std::memcpy(&part[static_cast<size_t>(row) * w * 4],
                    &picture.pixels()[(static_cast<size_t>(y + row) * picture.width() + x) * 4],
                    static_cast<size_t>(w) * 4);
    if (w > _cellSize || h > _cellSize) {
        int fitW = 0, fitH = 0;
        fitInside(w, h, _cellSize, fitW, fitH);
        part = downscaleRgba(part, w, h, fitW, fitH);
        w = fitW;
        h = fitH;
    }

    // The first free cell, on the first page that has one; a new page when none has.
    size_t pageIndex = 0;
    // An entry without a texture also ends the search, so retired entries are refilled before the
    // list grows.
    while (pageIndex < _pages.size() && _pages[pageIndex].texture &&
           _pages[pageIndex].usedCount == static_cast<size_t>(cellsPerPage()))
        ++pageIndex;
    if (pageIndex == _pages.size()) _pages.emplace_back();
    Page& page = _pages[pageIndex];
    if (!page.texture && _spare) {
        // What its old cells hold never shows: only cells in use are drawn from.
        page.texture = std::move(_spare);
        _spare.reset();
    } else if (!page.texture) {
        const int side = _cellSize * _cellsAcross;
        page.texture = std::make_shared<Texture>(side, side, TextureFormat::RGBA32, true);
        page.texture->maxMipLevel(levelsWithinCell(_cellSize));
        // Only the cells in use ever show: a new page goes to the GPU cell by cell.
        page.texture->uploadInParts = true;
    }
    // True for a new entry and for one that remove has cleared.
    if (page.used.empty()) {
        page.used.assign(static_cast<size_t>(cellsPerPage()), false);
        page.usedCount = 0;
    }
    // A free cell must exist here: the search passed over full pages, and usedCount matches the
    // number of true flags.
    const int cell = static_cast<int>(std::find(page.used.begin(), page.used.end(), false) - page.used.begin());
    page.used[static_cast<size_t>(cell)] = true;
    ++page.usedCount;

    const int side = page.texture->width();
    // With 64-pixel cells, four across, cell 5 is in column 1, row 1, so its corner is at (64,
    // 64).
    const int cx = cell % _cellsAcross * _cellSize, cy = cell / _cellsAcross * _cellSize;
    // Writing through pixels() marks nothing as changed; the applyRegion call below does that.
    // Pages must therefore keep their CPU pixels after upload.
    auto& to = page.texture->pixels();
    for (int row = 0; row < _cellSize; ++row) {
        // Rows beyond the picture copy its last row, and the inner loop extends each row with its
        // last pixel.
        const int from = std::min(row, h - 1);
        uint8_t* line = &to[(static_cast<size_t>(cy + row) * side + cx) * 4];
        std::memcpy(line, &part[static_cast<size_t>(from) * w * 4], static_cast<size_t>(w) * 4);
        for (int col = w; col < _cellSize; ++col)
            std::memcpy(line + static_cast<size_t>(col) * 4, line + static_cast<size_t>(w - 1) * 4, 4);
    }
    page.texture->applyRegion(cx, cy, _cellSize, _cellSize);

    Slot slot;
    slot.page = page.texture;
    const float s = static_cast<float>(side);
    // A 48 × 32 picture in that cell of a 256-pixel page gets scale (0.1875, 0.125) and offset
    // (0.25, 0.25).
    slot.scaleOffset = {static_cast<float>(w) / s, static_cast<float>(h) / s, static_cast<float>(cx) / s,
                        static_cast<float>(cy) / s};
    slot.pageIndex = static_cast<int>(pageIndex);
    slot.cell = cell;
    return slot;
}

void TextureAtlas::remove(Slot& slot) {
    if (!slot || slot.pageIndex < 0 || static_cast<size_t>(slot.pageIndex) >= _pages.size()) {
        slot = {};
        return;
    }
    Page& page = _pages[static_cast<size_t>(slot.pageIndex)];
    // The entry may have been given another texture since this slot was made, and a copy of the
    // slot may already have freed the cell; in both cases the count must not drop.
    if (page.texture == slot.page && slot.cell >= 0 && static_cast<size_t>(slot.cell) < page.used.size() &&
        page.used[static_cast<size_t>(slot.cell)]) {
        page.used[static_cast<size_t>(slot.cell)] = false;
        if (--page.usedCount == 0) {
            // Nothing shows from it any more: kept for the next page needed, unless one is
            // already, and then its memory goes.
            if (!_spare) _spare = std::move(page.texture);
            page.texture.reset();
            // Clearing the flags makes add build them afresh when the entry is reused.
            page.used.clear();
        }
    }
    slot = {};
}

}  // namespace engine
