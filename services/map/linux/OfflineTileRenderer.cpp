/*
 * Draws a tile in layers on a Cairo image surface: land over everything, then each cell's water,
 * then all borders, then labels, and finally copies the pixels into an engine texture. Cells come
 * from the basemap in world units and a Frame turns their points into tile pixels. Labels are
 * placed greedily, the largest places first, using only data that does not depend on which tile is
 * being drawn, which is what lets a name continue in the next tile. The surface and context are
 * local to each call, and the renderer's own members are only read.
 */
#include "services/map/linux/OfflineTileRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "services/map/linux/OfflineLabelFont.h"

namespace services {
namespace {

namespace om = offlinemap;
namespace gz = gazetteer;

struct Rgb {
    double r, g, b;
};
// Splits 0xRRGGBB into fractions of 1: the red of 0xF1EEE7 is 241 / 255, about 0.945.
constexpr Rgb hex(unsigned v) { return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0}; }

// The app's paper and ink (resources/Sprites/STYLE.md) with a clear, quiet blue for water.
constexpr Rgb LAND = hex(0xF1EEE7);
constexpr Rgb WATER = hex(0xA9CBE6);
constexpr Rgb BORDER = hex(0x8C7FA6);
constexpr Rgb INK = hex(0x1B2433);
constexpr Rgb HALO = hex(0xF5F7FA);

// Labels within this many pixels of the tile are weighed, so the neighbouring tile, which sees
// the same places, decides the same for a label that crosses the edge.
constexpr double LABEL_MARGIN = 160;
constexpr size_t LABEL_CANDIDATES = 400;

void setColor(cairo_t* cr, const Rgb& c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

struct Frame {  // a cell's units to the tile's pixels
    double scale, dx, dy;
    double x(uint16_t u) const { return u * scale + dx; }
    double y(uint16_t v) const { return v * scale + dy; }
};

// Only adds to the current path; the caller fills or strokes it. PAD keeps lines just outside the
// tile whose stroke still reaches into it. A shape with no points keeps its inverted starting box
// and is skipped by the same test, before points[0] is read.
void addShapes(cairo_t* cr, const OfflineBasemap::Cell& cell, int layer, const Frame& f, bool closed) {
    constexpr double PAD = 4;
    for (const auto& shape : cell.shapes[layer]) {
        // A shape wholly off the tile is not handed to Cairo at all.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (uint32_t i = 0; i < shape.count; ++i) {
            const double x = f.x(shape.points[i].x), y = f.y(shape.points[i].y);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        if (x1 < -PAD || y1 < -PAD || x0 > OfflineTileRenderer::TILE_PIXELS + PAD ||
            y0 > OfflineTileRenderer::TILE_PIXELS + PAD)
            continue;
        cairo_move_to(cr, f.x(shape.points[0].x), f.y(shape.points[0].y));
        for (uint32_t i = 1; i < shape.count; ++i) cairo_line_to(cr, f.x(shape.points[i].x), f.y(shape.points[i].y));
        if (closed) cairo_close_path(cr);
    }
}

// The comparisons are strict, so boxes that merely touch do not overlap.
struct LabelBox {
    double x0, y0, x1, y1;
    bool overlaps(const LabelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Gathers the places in the tile plus its margin, sorts them, and gives each the first free
// position around its dot. A place whose dot or whose four label positions are all blocked is not
// drawn at all, dot included.
void drawLabels(cairo_t* cr, const GazetteerIndex& places, const TileId& tile) {
    const double worldPixels = OfflineTileRenderer::TILE_PIXELS * std::ldexp(1.0, tile.zoom);
    const double tileX0 = tile.x * double(OfflineTileRenderer::TILE_PIXELS);
    const double tileY0 = tile.y * double(OfflineTileRenderer::TILE_PIXELS);
    const glm::dvec2 nw = mercator::unproject({(tileX0 - LABEL_MARGIN) / worldPixels, (tileY0 - LABEL_MARGIN) / worldPixels});
    const glm::dvec2 se = mercator::unproject({(tileX0 + OfflineTileRenderer::TILE_PIXELS + LABEL_MARGIN) / worldPixels,
                                               (tileY0 + OfflineTileRenderer::TILE_PIXELS + LABEL_MARGIN) / worldPixels});
    // unproject gives (latitude, longitude); the box's west can lie beyond -180 near the date line.
    const double west = (tileX0 - LABEL_MARGIN) / worldPixels * 360.0 - 180.0;
    // Worked out linearly so that it may pass 180 degrees: at zoom 2 the world is 1024 pixels
    // wide, and column 0 has its west at -160 / 1024 * 360 - 180 = -236.25.
    const double east = (tileX0 + OfflineTileRenderer::TILE_PIXELS + LABEL_MARGIN) / worldPixels * 360.0 - 180.0;
    std::vector<const gz::Place*> candidates;
    places.forEachIn(se.x, west, nw.x, east, OfflineTileRenderer::labelPopulation(tile.zoom),
                     [&](const gz::Place& p) {
                         if (!(p.flags & gz::PART_OF_CITY)) candidates.push_back(&p);
                     });
    // One order for every tile: the largest places claim their room first.
    std::sort(candidates.begin(), candidates.end(), [](const gz::Place* a, const gz::Place* b) {
        if (a->population != b->population) return a->population > b->population;
        if (a->latitude != b->latitude) return a->latitude < b->latitude;
        return a->longitude < b->longitude;
    });
    // Cut only after sorting, so it is the smallest places that go.
    if (candidates.size() > LABEL_CANDIDATES) candidates.resize(LABEL_CANDIDATES);

    std::vector<LabelBox> taken;
    for (const gz::Place* p : candidates) {
        const glm::dvec2 at = mercator::project(p->latitude / gz::COORDINATE_SCALE, p->longitude / gz::COORDINATE_SCALE);
        double px = at.x * worldPixels - tileX0;
        const double py = at.y * worldPixels - tileY0;
        // The same place seen across the date line.
        if (px < -LABEL_MARGIN) px += worldPixels;
        // At zoom 2 in column 0, a place at world x 0.95 falls at pixel 972.8, beyond 416, and
        // moves to -51.2, just west of the tile.
        if (px > OfflineTileRenderer::TILE_PIXELS + LABEL_MARGIN) px -= worldPixels;
        const std::string name = places.nameOf(*p);
        const double size = OfflineTileRenderer::labelSize(p->population);
        // Face and size must be set before the text is measured, because the width decides which
        // positions are free.
        selectLabelFont(cr, p->population >= 1000000);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, name.c_str(), &extents);
        const double w = extents.x_advance, h = size;
        const double dot = 2.5, gap = 4;
        // Right of the dot, then left, above, below.
        const double tries[4][2] = {{px + dot + gap, py + h * 0.35},
                                    {px - dot - gap - w, py + h * 0.35},
                                    {px - w / 2, py - dot - gap},
                                    {px - w / 2, py + dot + gap + h * 0.8}};
        const LabelBox dotBox{px - dot - 1, py - dot - 1, px + dot + 1, py + dot + 1};
        bool free = true;
        for (const LabelBox& t : taken) free = free && !t.overlaps(dotBox);
        if (!free) continue;
        for (const auto& tr : tries) {
            // The box is estimated from the text size, 0.85 of it above the baseline and 0.25
            // below, with 2 pixels around. At size 11 it is 12.1 + 4 = 16.1 pixels high.
            const LabelBox box{tr[0] - 2, tr[1] - h * 0.85 - 2, tr[0] + w + 2, tr[1] + h * 0.25 + 2};
            bool fits = true;
            for (const LabelBox& t : taken) fits = fits && !t.overlaps(box);
            if (!fits) continue;
            taken.push_back(box);
            taken.push_back(dotBox);
            cairo_new_path(cr);
            cairo_arc(cr, px, py, dot, 0, 2 * M_PI);
            setColor(cr, HALO);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke_preserve(cr);
            setColor(cr, INK);
            cairo_fill(cr);
            cairo_move_to(cr, tr[0], tr[1]);
            cairo_text_path(cr, name.c_str());
            setColor(cr, HALO, 0.9);
            // The stroke is centred on the outline, so 3 pixels leave a halo of 1.5 outside the
            // letters once the ink fill has covered the inner half. Filling first would let the
            // halo eat into the letters.
            cairo_set_line_width(cr, 3);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
            setColor(cr, INK);
            cairo_fill(cr);
            break;
        }
    }
}

}  // namespace

OfflineTileRenderer::OfflineTileRenderer(std::shared_ptr<const OfflineBasemap> basemap,
                                         std::shared_ptr<const GazetteerIndex> places)
    : _basemap(std::move(basemap)), _places(std::move(places)) {}

// Zoom 6 asks for 100000 people. Zooms below 0 use the first entry, and from zoom 12, past the
// table's end, the limit is 0.
uint32_t OfflineTileRenderer::labelPopulation(int zoom) {
    static constexpr uint32_t BY_ZOOM[] = {5000000, 5000000, 3000000, 1000000, 500000, 250000, 100000,
                                           50000,   25000,   10000,   5000,    2000};
    return zoom < 0 ? BY_ZOOM[0] : zoom < int(std::size(BY_ZOOM)) ? BY_ZOOM[zoom] : 0;
}

// Grows by 2.5 pixels for each tenfold population: 10000 or fewer gives 11, 100000 gives 13.5, a
// million 16, and ten million would give 18.5 but is held at 18.
double OfflineTileRenderer::labelSize(uint32_t population) {
    return std::clamp(11.0 + 2.5 * std::log10(std::max(1.0, population / 10000.0)), 11.0, 18.0);
}

std::shared_ptr<engine::Texture> OfflineTileRenderer::render(const TileId& tile) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, TILE_PIXELS, TILE_PIXELS);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    setColor(cr, LAND);
    cairo_paint(cr);

    const double worldPixels = TILE_PIXELS * std::ldexp(1.0, tile.zoom);
    const long long across = mercator::tilesAcross(tile.zoom);
    const long long wrappedX = ((tile.x % across) + across) % across;
    if (_basemap && _basemap->isOpen()) {
        const TileId wrapped{tile.zoom, static_cast<int>(wrappedX), tile.y};
        const auto cells = _basemap->cellsFor(wrapped);
        for (const auto& cell : cells) {
            // With a tile at zoom 4, column 5, and a cell at zoom 6, column 21, the world is 4096
            // pixels wide: the cell is 64 pixels wide and starts at 1344 - 1280 = 64.
            const Frame f{cell.size * worldPixels / om::POINT_SCALE, (cell.x0 * worldPixels) - wrappedX * TILE_PIXELS,
                          (cell.y0 * worldPixels) - tile.y * double(TILE_PIXELS)};
            const double side = cell.size * worldPixels;
            // Each layer is filled by itself. In one shared path the even-odd rule would turn
            // water back into land wherever a lake overlaps the sea. cairo_fill also clears the
            // path for the next layer.
            for (int layer : {int(om::SEA), int(om::LAKES)}) {
                if (cell.cover[layer] == om::FULL) cairo_rectangle(cr, f.dx, f.dy, side, side);
                else if (cell.cover[layer] == om::SHAPES) addShapes(cr, cell, layer, f, true);
                else continue;
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                setColor(cr, WATER);
                cairo_fill(cr);
            }
        }
        // Borders over every cell's water, so a border is never cut by the next cell's sea.
        const double width = tile.zoom < 4 ? 0.8 : tile.zoom < 8 ? 1.2 : 1.6;
        // All borders go into one path and are stroked once, so the translucent colour does not
        // darken where lines meet or cross.
        for (const auto& cell : cells) {
            if (cell.cover[om::BORDERS] != om::SHAPES) continue;
            const Frame f{cell.size * worldPixels / om::POINT_SCALE, (cell.x0 * worldPixels) - wrappedX * TILE_PIXELS,
                          (cell.y0 * worldPixels) - tile.y * double(TILE_PIXELS)};
            addShapes(cr, cell, om::BORDERS, f, false);
        }
        setColor(cr, BORDER, 0.85);
        cairo_set_line_width(cr, width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (tile.zoom >= 5) {
            const double dashes[] = {5.0, 2.5};
            cairo_set_dash(cr, dashes, 2, 0);
        }
        cairo_stroke(cr);
        // Dashes stay set on the context, and the label outlines drawn next must be solid.
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    if (_places && _places->isOpen()) drawLabels(cr, *_places, {tile.zoom, static_cast<int>(wrappedX), tile.y});
    cairo_destroy(cr);
    // Drawing has to be flushed before the surface's memory is read directly.
    cairo_surface_flush(surface);

    auto texture = std::make_shared<engine::Texture>(TILE_PIXELS, TILE_PIXELS);
    texture->name = "offline map tile";
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stepped by Cairo's stride, which may be larger than the width times 4.
    const int stride = cairo_image_surface_get_stride(surface);
    auto& pixels = texture->pixels();
    for (int row = 0; row < TILE_PIXELS; ++row) {
        // Cairo's rows run from the top, the engine's from the bottom.
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
        uint8_t* dst = pixels.data() + size_t(TILE_PIXELS - 1 - row) * TILE_PIXELS * 4;
        for (int x = 0; x < TILE_PIXELS; ++x) {
            // An RGB24 pixel is a native 32-bit value with red in bits 16 to 23 and its top byte
            // unused, so the channels are shifted out and alpha is written as 255: 0xF1EEE7
            // becomes F1, EE, E7, FF.
            const uint32_t v = src[x];
            dst[4 * x + 0] = static_cast<uint8_t>(v >> 16);
            dst[4 * x + 1] = static_cast<uint8_t>(v >> 8);
            dst[4 * x + 2] = static_cast<uint8_t>(v);
            dst[4 * x + 3] = 255;
        }
    }
    // This frees the memory that data points to, so it must follow the copy.
    cairo_surface_destroy(surface);
    return texture;
}

}  // namespace services
