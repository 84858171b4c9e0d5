/*
 * Projects coordinates into the unit square, then thins and clips paths there for the basemap's
 * cells. The path functions leave their input untouched and hand out paths whose box is up to
 * date. They in turn trust the box they are given, testing it before the points, so finish() has
 * to be called after the last point is added. Rings are expected closed, with the last point equal
 * to the first, and they stay closed through simplifying and clipping.
 */
#include "tools/mapdata/Geometry.h"

#include <cmath>
#include <numbers>

namespace mapdata {

// Longitude 0, latitude 0 gives (0.5, 0.5), and north is towards y = 0. The latitude limit is
// where the square map ends; at the poles themselves the logarithm would run off to infinity. The
// final clamp also holds longitudes past 180 at the edge, so 181 gives x = 1.
Pt mercator(double longitude, double latitude) {
    constexpr double LIMIT = 85.05112878;
    latitude = std::fmax(-LIMIT, std::fmin(LIMIT, latitude));
    const double phi = latitude * std::numbers::pi / 180.0;
    const double x = (longitude + 180.0) / 360.0;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + phi / 2)) / (2 * std::numbers::pi);
    return {std::fmax(0.0, std::fmin(1.0, x)), std::fmax(0.0, std::fmin(1.0, y))};
}

namespace {

// Squared distance to the segment, not to the endless line through it. With a = (0,0), b = (4,0)
// and p = (6,1), t is 1.5, is cut to 1, and the result is 4 + 1 = 5. When a and b coincide, t
// stays 0 and the distance is to a.
double segmentDistance2(const Pt& p, const Pt& a, const Pt& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

}  // namespace

Path simplified(const Path& path, double tolerance, bool ring) {
    Path out;
    const auto& p = path.points;
    if (p.size() < 2) return out;
    // Only rings are dropped for being small, and only if both width and height are below the
    // tolerance; a long thin one goes on.
    if (ring && path.box.x1 - path.box.x0 < tolerance && path.box.y1 - path.box.y0 < tolerance) return out;
    std::vector<char> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    size_t split = p.size() - 1;
    if (ring) {
        // A closed ring's first and last points are one: split it at its farthest point so that
        // both halves have distinct ends.
        double best = -1;
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const double dx = p[i].x - p[0].x, dy = p[i].y - p[0].y;
            if (dx * dx + dy * dy > best) best = dx * dx + dy * dy, split = i;
        }
        keep[split] = 1;
    }
    const double tolerance2 = tolerance * tolerance;
    // An explicit stack takes the place of recursion, so a path with very many points cannot
    // exhaust the call stack. The order of work does not matter, as keep only marks points and the
    // output follows the original order.
    std::vector<std::pair<size_t, size_t>> stack;
    if (ring) stack = {{0, split}, {split, p.size() - 1}};
    else stack = {{0, p.size() - 1}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        // With no point between a and b, worst stays -1 and the span is finished. Otherwise at
        // lies strictly between them, so both new spans are shorter and the loop ends.
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = segmentDistance2(p[i], p[a], p[b]);
            if (d > worst) worst = d, at = i;
        }
        if (worst > tolerance2) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    for (size_t i = 0; i < p.size(); ++i)
        if (keep[i]) out.points.push_back(p[i]);
    // Three points of a closed ring are a line there and back, which encloses nothing.
    if (ring && out.points.size() < 4) return Path{};
    out.finish();
    return out;
}

namespace {

// Keeps the part of a ring on one side of a line. Starting from the last point includes the
// closing edge, so the ring comes in without its repeated end point. out is cleared first and must
// therefore not be the same vector as in.
template <class Inside, class Cross>
void clipEdge(const std::vector<Pt>& in, std::vector<Pt>& out, Inside inside, Cross cross) {
    out.clear();
    if (in.empty()) return;
    Pt previous = in.back();
    bool previousIn = inside(previous);
    for (const Pt& current : in) {
        const bool currentIn = inside(current);
        if (currentIn != previousIn) out.push_back(cross(previous, current));
        if (currentIn) out.push_back(current);
        previous = current;
        previousIn = currentIn;
    }
}

}  // namespace

Path clippedRing(const Path& ring, const Box& box) {
    if (ring.box.inside(box)) return ring;
    if (ring.box.disjoint(box)) return Path{};
    std::vector<Pt> a(ring.points), b;
    if (a.size() > 1 && a.front().x == a.back().x && a.front().y == a.back().y) a.pop_back();
    // cross is called only for two points on different sides of the line, so the divisor is not
    // zero. For x = 2 between (0,0) and (4,8), y is 8 * 2 / 4 = 4.
    auto atX = [](double x) {
        return [x](const Pt& p, const Pt& q) { return Pt{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](double y) {
        return [y](const Pt& p, const Pt& q) { return Pt{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    // Each pass reads what the one before wrote, with a and b swapping roles; after four sides the
    // result is back in a.
    clipEdge(a, b, [&](const Pt& p) { return p.x >= box.x0; }, atX(box.x0));
    clipEdge(b, a, [&](const Pt& p) { return p.x <= box.x1; }, atX(box.x1));
    clipEdge(a, b, [&](const Pt& p) { return p.y >= box.y0; }, atY(box.y0));
    clipEdge(b, a, [&](const Pt& p) { return p.y <= box.y1; }, atY(box.y1));
    Path out;
    if (a.size() < 3) return out;
    out.points = std::move(a);
    out.points.push_back(out.points.front());
    out.finish();
    return out;
}

void clippedLine(const Path& line, const Box& box, std::vector<Path>& out) {
    if (line.box.inside(box)) {
        out.push_back(line);
        return;
    }
    if (line.box.disjoint(box)) return;
    Path piece;
    auto flush = [&] {
        if (piece.points.size() >= 2) {
            piece.finish();
            out.push_back(std::move(piece));
        }
        // Resets the piece after the move and also discards a lone point.
        piece = Path{};
    };
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
        // Liang-Barsky on one segment.
        const Pt a = line.points[i], b = line.points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t0 = 0, t1 = 1;
        bool visible = true;
        // t0 and t1 bound the visible part of the segment. A negative p means it enters across
        // this side and may raise t0, a positive one that it leaves and may lower t1, and 0 that
        // it runs parallel. From x = -1 to x = 1 with the left side at 0, r is -1 / -2, so t0
        // becomes 0.5.
        auto edge = [&](double p, double q) {
            if (p == 0) {
                if (q < 0) visible = false;
                return;
            }
            const double r = q / p;
            if (p < 0) {
                if (r > t1) visible = false;
                else if (r > t0) t0 = r;
            } else {
                if (r < t0) visible = false;
                else if (r < t1) t1 = r;
            }
        };
        edge(-dx, a.x - box.x0);
        if (visible) edge(dx, box.x1 - a.x);
        if (visible) edge(-dy, a.y - box.y0);
        if (visible) edge(dy, box.y1 - a.y);
        if (!visible) {
            flush();
            continue;
        }
        const Pt from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
        // A segment that starts inside continues the open piece, whose last point is already its
        // start. One that enters from outside begins a new piece, so a line that leaves and
        // returns is not joined straight across the gap.
        if (t0 > 0 || piece.points.empty()) {
            flush();
            piece.points.push_back(from);
        }
        piece.points.push_back(to);
        if (t1 < 1) flush();
    }
    flush();
}

bool coversBox(const Path& ring, const Box& box) {
    const double w = box.x1 - box.x0, h = box.y1 - box.y0;
    // The margin follows the cell's size, so the test is equally strict at every level.
    const double eps = 1e-9 * (w + h);
    double area = 0;
    for (size_t i = 0; i < ring.points.size(); ++i) {
        const Pt& p = ring.points[i];
        const bool onSide = std::fabs(p.x - box.x0) < eps || std::fabs(p.x - box.x1) < eps ||
                            std::fabs(p.y - box.y0) < eps || std::fabs(p.y - box.y1) < eps;
        if (!onSide) return false;
        const Pt& q = ring.points[(i + 1) % ring.points.size()];
        area += p.x * q.y - q.x * p.y;
    }
    // Points on the sides alone prove little: a diamond through the middle of each side passes
    // that test but encloses half the box. The shoelace sum is signed by the ring's direction,
    // hence fabs, and a gap of up to a thousandth of the area still counts as covered.
    return std::fabs(area) / 2 >= 0.999 * w * h;
}

}  // namespace mapdata
