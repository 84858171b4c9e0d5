/*
 * Turns sea, lake and country outlines into one basemap file of several zoom bands, each a sparse
 * quadtree of cells. The outlines are read once into per-layer path lists in Web Mercator units,
 * which the band-building threads then share and only read. For a band, buildBand simplifies the
 * paths, split cuts them into ever smaller cells, and writePayload packs a cell's shapes as small
 * integers. Payload offsets stay relative to their band until buildBasemap knows the size of the
 * entry tables, so they have to be made absolute before the entries are written.
 */
#include "tools/mapdata/Basemap.h"

#include <algorithm>
#include <array>
#include <functional>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <thread>

#include "services/map/linux/OfflineMapFormat.h"
#include "tools/mapdata/Geometry.h"
#include "tools/mapdata/Output.h"

namespace mapdata {
namespace {

namespace om = services::offlinemap;

// Most of the lake set's rings are not lakes but the seams of the grid it was cut on: slivers of
// three or four points whose edges run along meridians and parallels. A real lake drawn that
// coarsely is too small to see at the zooms its data holds.
bool isGridSeam(const std::vector<std::pair<double, double>>& lonLat) {
    // A closed ring repeats its first point, so fewer than seven points means fewer than six
    // edges, and such a ring is dropped without a look at them. Otherwise an edge is straight when
    // its ends share exactly the same longitude or latitude, and half of them are enough: a ring
    // of 9 points has 8 edges, so 4 straight ones drop it.
    if (lonLat.size() < 7) return true;
    size_t straight = 0;
    for (size_t i = 0; i + 1 < lonLat.size(); ++i)
        straight += lonLat[i].first == lonLat[i + 1].first || lonLat[i].second == lonLat[i + 1].second;
    return straight * 2 >= lonLat.size() - 1;
}

// The rings of every polygon in a GeoJSON file: each innermost array of number pairs is a ring.
// A scan rather than a JSON tree: the files are tens of megabytes of nothing but coordinates.
std::vector<Path> readRings(const std::string& path, bool dropGridSeams) {
    const std::string text = readWholeFile(path);
    const char* at = text.data();
    const char* end = at + text.size();
    std::vector<Path> rings;
    Path ring;
    std::vector<std::pair<double, double>> lonLat;
    // depth counts open brackets and ringDepth is the depth of the array holding the number pairs.
    // In [[[0,0],[1,0],...]] the third bracket raises depth to 3, the pair is consumed with its
    // closing bracket and depth falls back to 2. So ringDepth is 2, and the next bare closing
    // bracket at depth 2 ends the ring.
    int depth = 0, ringDepth = -1;
    auto skipSpace = [&] {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    };
    while (at < end) {
        const char c = *at++;
        // Brackets inside a string must not change depth, and a backslash takes the next character
        // with it so that an escaped quote does not end the string.
        if (c == '"') {  // keys and property values: skipped whole
            while (at < end && *at != '"') at += *at == '\\' ? 2 : 1;
            ++at;
        } else if (c == '[') {
            ++depth;
            skipSpace();
            if (at < end && (*at == '-' || (*at >= '0' && *at <= '9'))) {
                double lon = 0, lat = 0;
                auto r = std::from_chars(at, end, lon);
                at = r.ptr;
                // std::from_chars accepts no leading blanks, so they are skipped by hand on both
                // sides of the comma.
                skipSpace();
                if (at < end && *at == ',') ++at;
                skipSpace();
                r = std::from_chars(at, end, lat);
                if (r.ec != std::errc()) throw std::runtime_error(path + ": a coordinate is not a number");
                at = r.ptr;
                while (at < end && *at != ']') ++at;  // a third number (height) is ignored
                ++at;
                --depth;
                ring.points.push_back(mercator(lon, lat));
                lonLat.emplace_back(lon, lat);
                ringDepth = depth;
            }
        } else if (c == ']') {
            if (depth == ringDepth) {
                // Four points are the least a closed ring with an area can have. The seam test
                // gets the ring in degrees because it compares the input values for exact
                // equality.
                if (ring.points.size() >= 4 && !(dropGridSeams && isGridSeam(lonLat))) {
                    ring.finish();
                    rings.push_back(std::move(ring));
                }
                ring = Path{};
                lonLat.clear();
                ringDepth = -1;
            }
            --depth;
        }
    }
    return rings;
}

// The borders between countries: in a topology every stretch of outline is one arc, and an arc
// that two countries share is a border (an arc of one country alone is its coast).
std::vector<Path> readBorders(const std::string& path) {
    const auto topology = nlohmann::json::parse(readWholeFile(path));
    const auto& arcs = topology.at("arcs");
    // A set per arc, so a country that uses the same arc twice still counts once.
    std::vector<std::set<size_t>> users(arcs.size());
    const auto& countries = topology.at("objects").at("countries").at("geometries");
    size_t country = 0;
    // Polygons and multipolygons nest their arc lists to different depths, so this descends until
    // it meets integers.
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& a) {
        if (a.is_number_integer()) {
            long long i = a.get<long long>();
            // A negative index means the arc is walked backwards; ~i gives the arc itself, so -1
            // is arc 0 and -3 is arc 2.
            if (i < 0) i = ~i;
            if (static_cast<size_t>(i) < users.size()) users[static_cast<size_t>(i)].insert(country);
        } else if (a.is_array()) {
            for (const auto& e : a) collect(e);
        }
    };
    for (const auto& g : countries) {
        if (g.contains("arcs")) collect(g["arcs"]);
        ++country;
    }
    double sx = 1, sy = 1, tx = 0, ty = 0;
    if (topology.contains("transform")) {
        const auto& t = topology["transform"];
        sx = t.at("scale")[0].get<double>();
        sy = t.at("scale")[1].get<double>();
        tx = t.at("translate")[0].get<double>();
        ty = t.at("translate")[1].get<double>();
    }
    std::vector<Path> borders;
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (users[i].size() < 2) continue;
        Path line;
        // Positions in an arc are steps from the one before, so x and y carry the running sum,
        // which scale and translate turn into degrees. Steps of 5 and then 2 with a scale of 0.1
        // put the second point at 7 * 0.1 + tx.
        double x = 0, y = 0;
        for (const auto& p : arcs[i]) {
            x += p[0].get<double>();
            y += p[1].get<double>();
            line.points.push_back(mercator(x * sx + tx, y * sy + ty));
        }
        if (line.points.size() >= 2) {
            line.finish();
            borders.push_back(std::move(line));
        }
    }
    return borders;
}

// The plan {5, 5, 7, 7} serves zooms 5 to 7 from cells 1/32 of the world wide, with outlines
// simplified for zoom 7.
struct BandPlan {
    int cellZoom, minZoom, maxZoom, toleranceZoom;
};
// Each band simplified to half a pixel at the zoom named last, cut into cells no larger than the
// smallest tile it draws, so a tile reads one cell.
// The sea and lake sets place a point every few hundred metres, so past zoom 12 there is nothing
// finer to keep.
constexpr BandPlan PLANS[] = {{2, 0, 2, 2}, {3, 3, 4, 4}, {5, 5, 7, 7}, {8, 8, 10, 10}, {11, 11, 22, 12}};

using Layers = std::array<std::vector<Path>, om::LAYERS>;

struct BandOut {
    std::vector<om::Entry> entries;
    std::string payload;  // offsets in entries are relative to this until the file is laid out
    size_t points = 0;
};

void putU32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A payload is one 32-bit count per layer, then, layer by layer, each shape as a point count
// followed by its points. Layers that are empty or full keep a count of 0 and add nothing more.
void writePayload(const Layers& layers, const Box& cell, BandOut& out, om::Entry& entry) {
    entry.payloadOffset = out.payload.size() + 1;  // +1: 0 stays "none"
    const size_t countsAt = out.payload.size();
    for (int l = 0; l < om::LAYERS; ++l) putU32(out.payload, 0);
    const double w = cell.x1 - cell.x0, h = cell.y1 - cell.y0;
    for (int l = 0; l < om::LAYERS; ++l) {
        if (entry.cover[l] != om::SHAPES) continue;
        const bool area = l != om::BORDERS;
        uint32_t written = 0;
        std::vector<om::Point> q;
        for (const Path& p : layers[l]) {
            q.clear();
            for (const Pt& pt : p.points) {
                // Points become fractions of the cell: a quarter of the way across is a quarter of
                // POINT_SCALE. The clamp pulls in points that rounding left just outside the cell,
                // since a negative value has no place in an unsigned coordinate.
                const double u = std::round((pt.x - cell.x0) / w * om::POINT_SCALE);
                const double v = std::round((pt.y - cell.y0) / h * om::POINT_SCALE);
                om::Point o{static_cast<uint16_t>(std::clamp(u, 0.0, double(om::POINT_SCALE))),
                            static_cast<uint16_t>(std::clamp(v, 0.0, double(om::POINT_SCALE)))};
                // Neighbours that round to the same spot are stored once, so a tiny shape can fall
                // below the minimum checked next: 4 points for an area, its closing point
                // included, or 2 for a line.
                if (q.empty() || q.back().x != o.x || q.back().y != o.y) q.push_back(o);
            }
            if (q.size() < (area ? 4u : 2u)) continue;
            putU32(out.payload, static_cast<uint32_t>(q.size()));
            out.payload.append(reinterpret_cast<const char*>(q.data()), q.size() * sizeof(om::Point));
            out.points += q.size();
            ++written;
        }
        // The slot reserved for the count is found by index, because the string may have moved its
        // buffer while growing.
        std::memcpy(out.payload.data() + countsAt + 4 * l, &written, 4);
        if (written == 0) entry.cover[l] = om::EMPTY;
    }
    while (out.payload.size() % 4) out.payload.push_back('\0');
}

// Handles one quadtree cell and recurses into its four quarters until it reaches plan.cellZoom or
// finds no outline left. The shapes passed in are already clipped to this cell, so the work
// shrinks with each level.
void split(const Layers& in, int level, uint32_t x, uint32_t y, const BandPlan& plan, BandOut& out) {
    const double size = std::ldexp(1.0, -level);
    const Box cell{x * size, y * size, (x + 1) * size, (y + 1) * size};
    om::Entry entry{};
    entry.key = om::cellKey(level, x, y);
    bool anyShapes = false, anyFull = false;
    for (int l = 0; l < om::LAYERS; ++l) {
        const auto& shapes = in[l];
        if (shapes.empty()) entry.cover[l] = om::EMPTY;
        else if (l != om::BORDERS && shapes.size() == 1 && coversBox(shapes[0], cell)) entry.cover[l] = om::FULL;
        else entry.cover[l] = om::SHAPES;
        anyShapes |= entry.cover[l] == om::SHAPES;
        anyFull |= entry.cover[l] == om::FULL;
    }
    if (!anyShapes) {
        // A cell without outlines is settled here, above cellZoom if possible: open sea found at
        // level 2 of a band with cellZoom 11 takes one entry instead of 4^9 = 262144. A cell where
        // no layer has anything gets no entry.
        if (anyFull) out.entries.push_back(entry);
        return;
    }
    if (level == plan.cellZoom) {
        // The entry is copied into the list only after writePayload, which sets its offset and may
        // turn a cover to EMPTY.
        writePayload(in, cell, out, entry);
        out.entries.push_back(entry);
        return;
    }
    for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
            // Cell (3, 5) has the children (6, 10), (7, 10), (6, 11) and (7, 11) one level down.
            const uint32_t cx = 2 * x + dx, cy = 2 * y + dy;
            const double half = size / 2;
            const Box child{cx * half, cy * half, (cx + 1) * half, (cy + 1) * half};
            Layers part;
            for (int l = 0; l < om::LAYERS; ++l)
                for (const Path& p : in[l]) {
                    if (l == om::BORDERS) {
                        clippedLine(p, child, part[l]);
                    } else {
                        Path c = clippedRing(p, child);
                        if (!c.points.empty()) part[l].push_back(std::move(c));
                    }
                }
            split(part, level + 1, cx, cy, plan, out);
        }
}

BandOut buildBand(const Layers& source, const BandPlan& plan) {
    // The world is 1 wide and 256 * 2^zoom pixels across, so half a pixel at zoom 2 is 0.5 / 1024,
    // about 0.00049. Whole paths are simplified before they are cut; done per cell, the outlines
    // of neighbouring cells might no longer meet at their common side.
    const double tolerance = 0.5 / (256.0 * std::ldexp(1.0, plan.toleranceZoom));
    Layers simple;
    for (int l = 0; l < om::LAYERS; ++l)
        for (const Path& p : source[l]) {
            Path s = simplified(p, tolerance, l != om::BORDERS);
            if (!s.points.empty()) simple[l].push_back(std::move(s));
        }
    BandOut out;
    split(simple, 0, 0, 0, plan, out);
    // split emits entries in the order of its recursion and from different levels, so they are put
    // in key order at the end.
    std::sort(out.entries.begin(), out.entries.end(),
              [](const om::Entry& a, const om::Entry& b) { return a.key < b.key; });
    return out;
}

}  // namespace

std::string buildBasemap(const std::string& seasGeoJson, const std::string& lakesGeoJson,
                         const std::string& countriesTopoJson, const std::string& out) {
    Layers source;
    // The lakes thread fills its own array element while this thread fills the other two; the join
    // must come before anything reads source as a whole.
    std::thread lakes([&] { source[om::LAKES] = readRings(lakesGeoJson, true); });
    source[om::SEA] = readRings(seasGeoJson, false);
    source[om::BORDERS] = readBorders(countriesTopoJson);
    lakes.join();

    constexpr size_t BANDS = std::size(PLANS);
    // Sized up front so that both threads can assign their own elements without the vector ever
    // reallocating.
    std::vector<BandOut> bands(BANDS);
    // The finest band is the most work; it gets a thread of its own, the others share one.
    std::thread finest([&] { bands[BANDS - 1] = buildBand(source, PLANS[BANDS - 1]); });
    for (size_t b = 0; b + 1 < BANDS; ++b) bands[b] = buildBand(source, PLANS[b]);
    finest.join();

    Output file(out);
    om::Header header{};
    std::memcpy(header.magic, om::MAGIC, sizeof header.magic);
    header.bandCount = BANDS;
    file.write(&header, sizeof header);
    // at runs ahead of the writing: past the header and band table, then past each band's entries,
    // which lie back to back.
    uint64_t at = sizeof(om::Header) + BANDS * sizeof(om::Band);
    std::vector<om::Band> bandHeaders(BANDS);
    for (size_t b = 0; b < BANDS; ++b) {
        bandHeaders[b] = om::Band{};
        bandHeaders[b].cellZoom = static_cast<uint8_t>(PLANS[b].cellZoom);
        bandHeaders[b].minZoom = static_cast<uint8_t>(PLANS[b].minZoom);
        bandHeaders[b].maxZoom = static_cast<uint8_t>(PLANS[b].maxZoom);
        bandHeaders[b].entryCount = bands[b].entries.size();
        bandHeaders[b].entriesOffset = at;
        at += bands[b].entries.size() * sizeof(om::Entry);
    }
    // Rounds up to a multiple of 8, so 45 becomes 48. It has to match file.align() below, or the
    // payload offsets would point beside their data.
    at = (at + 7) / 8 * 8;
    for (size_t b = 0; b < BANDS; ++b) {
        // Takes off the 1 that writePayload added and adds the band's place in the file, so a
        // band's first payload, stored as 1, lands exactly at its start. Entries with 0 have no
        // payload and keep the 0.
        for (om::Entry& e : bands[b].entries)
            if (e.payloadOffset) e.payloadOffset = e.payloadOffset - 1 + at;
        at += bands[b].payload.size();
    }
    file.write(bandHeaders.data(), bandHeaders.size() * sizeof(om::Band));
    for (const BandOut& b : bands) file.write(b.entries.data(), b.entries.size() * sizeof(om::Entry));
    file.align();
    std::string summary;
    for (size_t b = 0; b < BANDS; ++b) {
        file.write(bands[b].payload.data(), bands[b].payload.size());
        summary += "zooms " + std::to_string(PLANS[b].minZoom) + "-" + std::to_string(PLANS[b].maxZoom) + ": " +
                   std::to_string(bands[b].entries.size()) + " cells, " + std::to_string(bands[b].points) +
                   " points; ";
    }
    file.commit();
    return summary + std::to_string(file.size() >> 20) + " MiB";
}

}  // namespace mapdata
