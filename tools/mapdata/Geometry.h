#pragma once
// Plane geometry for preparing the basemap: rings and lines in Web Mercator units (0..1, y down),
// simplified per zoom band and clipped to the cells of a tile grid.
#include <vector>

namespace mapdata {

struct Pt {
    double x, y;
};

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(const Pt& p) {
        if (p.x < x0) x0 = p.x;
        if (p.x > x1) x1 = p.x;
        if (p.y < y0) y0 = p.y;
        if (p.y > y1) y1 = p.y;
    }
    bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
    bool disjoint(const Box& o) const { return x1 < o.x0 || x0 > o.x1 || y1 < o.y0 || y0 > o.y1; }
};

struct Path {
    std::vector<Pt> points;
    Box box;
    void finish() {
        box = Box{};
        for (const Pt& p : points) box.add(p);
    }
};

Pt mercator(double longitude, double latitude);

// Douglas-Peucker with the given tolerance. Areas smaller than the tolerance across are dropped
// (an empty result); a ring keeps at least its shape's extremes.
Path simplified(const Path& path, double tolerance, bool ring);

// The part of a ring inside the box (Sutherland-Hodgman: for even-odd filling the edges it adds
// along the box's sides cancel out), empty when nothing is inside.
Path clippedRing(const Path& ring, const Box& box);
// The pieces of a line inside the box.
void clippedLine(const Path& line, const Box& box, std::vector<Path>& out);

// The ring covers the whole box: every point on its sides and the full area enclosed.
bool coversBox(const Path& ring, const Box& box);

}  // namespace mapdata
