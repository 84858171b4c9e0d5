#pragma once
// Many small pictures on a few large textures: each picture gets a cell of its own on a page, and
// whatever shows it samples its page through the cell's uv rectangle. Things that show such
// pictures then share a texture, so the renderer draws a page's worth of them in one call.
// Pages are added as the cells run out; a cell let go is taken again by the next picture. A page
// whose last cell is let go is kept as the one spare page (a second emptied one is dropped), so
// that a library that loses its last photo of a page and gains one does not make a page anew,
// memory and GPU copy, each time. A changed cell goes to the GPU alone, not its whole page.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

class TextureAtlas {
public:
    // Cells of cellSize pixels square, cellsAcross × cellsAcross to a page. cellSize is best a
    // multiple of a power of two: the pages' smaller levels stop where a level's pixel would span
    // two cells.
    TextureAtlas(int cellSize, int cellsAcross);

    struct Slot {
        std::shared_ptr<Texture> page;
        // uv = corner uv × scale + offset picks the picture out of its page.
        glm::vec4 scaleOffset{1, 1, 0, 0};
        int pageIndex = -1, cell = -1;
        explicit operator bool() const { return page != nullptr; }
    };

    // Copies the rectangle (x, y, w, h) of picture into a free cell (averaged down to fit the
    // cell when it is larger, keeping its aspect ratio); the cell's unused part repeats the
    // picture's last column and row, so that filtering at the picture's edge sees what a
    // clamped texture would. An empty slot when the picture holds no pixels.
    Slot add(const Texture& picture, int x, int y, int w, int h);
    Slot add(const Texture& picture) { return add(picture, 0, 0, picture.width(), picture.height()); }
    // Lets the slot's cell go; the slot is emptied.
    void remove(Slot& slot);

    int cellSize() const { return _cellSize; }
    int cellsPerPage() const { return _cellsAcross * _cellsAcross; }
    // Pages in use (the spare page, whose cells have all gone, is not one).
    size_t pageCount() const;
    // Whether an emptied page is kept for the next picture that needs a page.
    bool hasSparePage() const { return _spare != nullptr; }
    size_t usedCells() const;

private:
    struct Page {
        std::shared_ptr<Texture> texture;
        std::vector<bool> used;
        size_t usedCount = 0;
    };
    int _cellSize, _cellsAcross;
    std::vector<Page> _pages;
    std::shared_ptr<Texture> _spare;
};

}  // namespace engine
