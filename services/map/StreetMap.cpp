/*
 * Lays a square of textured quads around a movable centre and keeps them supplied with tile
 * images. Moves and settings end in _layout(), which places the quads, picks the best cached image
 * for each and asks Services::map() for what it lacks. Answers come back through _received(),
 * which files the image or a retry time and flags another layout, so update() draws the result.
 * The centre is kept in degrees; distances are worked out in the normalised projection, scaled by
 * 2^zoom times the tile size. _layoutCount serves as the clock by which cached images age.
 */
#include "services/map/StreetMap.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "services/Services.h"
#include "services/map/StreetMapService.h"

namespace services {

ENGINE_COMPONENT(StreetMap);

namespace {

constexpr int FALLBACK_LEVELS = 6;  // how many zooms up a stand-in image may come from

// Each level up halves the tile numbers, which the shift does rounding down: column 13 at zoom 5
// lies in column 3 at zoom 3.
TileId ancestor(const TileId& tile, int levels) { return {tile.zoom - levels, tile.x >> levels, tile.y >> levels}; }

double wrapUnit(double v) { return v - std::floor(v); }

}  // namespace

void StreetMap::readFields(const nlohmann::json& fields) {
    namespace jf = engine::json_fields;
    // The lower bound keeps the size above zero, since panBy(), zoomAbout() and
    // worldToGeoPosition() divide by a product of it.
    _tileWorldSize = std::max(0.001f, jf::real(fields, "tileWorldSize", _tileWorldSize));
    // The quads number (2 * radius + 1) squared, so the limit of 8 means at most 289.
    _tileRadius = std::clamp(jf::integer(fields, "tileRadius", _tileRadius), 0, 8);
    // Degrees are read as double: a float near 180 moves in steps of about 0.000015 degrees. A
    // missing or non-numeric field keeps the present centre.
    auto degrees = [&](const char* key, double fallback) {
        auto it = fields.find(key);
        return it != fields.end() && it->is_number() ? it->get<double>() : fallback;
    };
    updateMap(degrees("latitude", _center.x), degrees("longitude", _center.y), jf::real(fields, "zoom", _zoom));
}

void StreetMap::updateMap(double latitude, double longitude, float zoom) {
    // A NaN would pass through the clamps below and reach the float-to-integer casts in _layout(),
    // so the whole move is dropped and the old position stays.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(zoom)) return;
    _center.x = std::clamp(latitude, -mercator::MAX_LATITUDE, mercator::MAX_LATITUDE);
    // 190 degrees becomes -170, and 180 becomes -180, so the centre has one form on the seam.
    _center.y = wrapUnit((longitude + 180.0) / 360.0) * 360.0 - 180.0;
    _zoom = std::clamp(zoom, 0.0f, static_cast<float>(mercator::MAX_ZOOM));
    _needsLayout = true;
    // Once drawn, the tiles follow at once, in step with whoever moved the map this frame; before
    // that the first layout comes when the map first becomes active.
    if (!_quads.empty()) _layout();
}

// Only flags the change, so several settings made in one frame cost a single layout at the next
// update(); updateMap() in contrast lays out at once.
void StreetMap::tileWorldSize(float units) {
    _tileWorldSize = std::max(0.001f, units);
    _needsLayout = true;
}

void StreetMap::tileRadius(int tiles) {
    _tileRadius = std::clamp(tiles, 0, 8);
    _needsLayout = true;
}

glm::vec2 StreetMap::zoomRange() const {
    const StreetMapService& source = Services::map();
    // A negative maxZoom is how a source says it has no tiles, as NoTileSource does with -1.
    if (source.maxZoom() < 0) return {DEFAULT_MIN_USER_ZOOM, DEFAULT_MAX_USER_ZOOM};
    return {static_cast<float>(std::max(0, source.minZoom())),
            static_cast<float>(std::min(mercator::MAX_ZOOM, std::max(source.minZoom(), source.maxZoom())))};
}

std::string StreetMap::attribution() { return Services::map().attribution(); }

// Turns the distance into a shift of the centre in the projection and hands it to updateMap().
// North and south stop at the edge of the world, east and west go round.
void StreetMap::panBy(const glm::vec3& worldDelta) {
    // Subtracting the transformed origin removes the object's position and leaves its rotation and
    // scale, which is what a distance needs.
    const glm::vec3 local =
        transform().inverseTransformPoint(worldDelta) - transform().inverseTransformPoint(glm::vec3(0));
    if (!std::isfinite(local.x) || !std::isfinite(local.z)) return;
    // Local units across the whole world: at zoom 15 with tiles of 100 units, 32768 * 100 =
    // 3,276,800. Z points north while projected y runs south, hence the opposite signs for the two
    // axes below.
    const double unitsPerWorld = std::exp2(static_cast<double>(_zoom)) * _tileWorldSize;
    const glm::dvec2 c = mercator::project(_center.x, _center.y);
    // The content moves with the finger: the centre moves the other way.
    const glm::dvec2 moved(c.x - local.x / unitsPerWorld, std::clamp(c.y + local.z / unitsPerWorld, 0.0, 1.0));
    const glm::dvec2 geo = mercator::unproject({wrapUnit(moved.x), moved.y});
    updateMap(geo.x, geo.y, _zoom);
}

void StreetMap::zoomAbout(const glm::vec3& worldPoint, float zoom) {
    // An infinite zoom would otherwise be clamped and jump the map to the end of its range.
    if (!std::isfinite(zoom)) return;
    const glm::vec2 range = zoomRange();
    // Outside the range (where the app put it) only a move back towards it is taken.
    const float low = std::min(range.x, _zoom), high = std::max(range.y, _zoom);
    // With a range of 2 to 19 and the map at 21, a request for 22 is held at 21 and changes
    // nothing, while 20 is accepted.
    zoom = std::clamp(zoom, low, high);
    if (zoom == _zoom) return;
    const glm::vec3 local = transform().inverseTransformPoint(worldPoint);
    const double before = std::exp2(static_cast<double>(_zoom)) * _tileWorldSize;
    const double after = std::exp2(static_cast<double>(zoom)) * _tileWorldSize;
    const glm::dvec2 c = mercator::project(_center.x, _center.y);
    // The spot under the point, in the projection; the centre keeps its distance to it in
    // screen terms, so in the projection that distance scales by before / after.
    const glm::dvec2 spot(c.x + local.x / before, c.y - local.z / before);
    // Going from zoom 15 to 16 makes before / after 0.5, so the centre moves halfway to the spot.
    // If the clamp below then holds the centre at the north or south edge, the spot does shift.
    const glm::dvec2 moved = spot + (c - spot) * (before / after);
    const glm::dvec2 geo = mercator::unproject({wrapUnit(moved.x), std::clamp(moved.y, 0.0, 1.0)});
    updateMap(geo.x, geo.y, zoom);
}

// The whole part of each coordinate is the tile under the centre, the fraction is how far into
// that tile the centre lies.
glm::dvec2 StreetMap::_centreInTiles(int zoom) const {
    return mercator::project(_center.x, _center.y) * static_cast<double>(mercator::tilesAcross(zoom));
}

glm::vec3 StreetMap::geoToWorldPosition(double latitude, double longitude) const {
    const glm::dvec2 p = mercator::project(latitude, longitude);
    const glm::dvec2 c = mercator::project(_center.x, _center.y);
    double dx = p.x - c.x;
    // With the centre at 170 E and the point at 170 W, dx is about -0.944; rounding takes away -1
    // and leaves 0.056, a short step east.
    dx -= std::round(dx);  // the shorter way around
    const double dy = p.y - c.y;
    const double unitsPerWorld = std::exp2(static_cast<double>(_zoom)) * _tileWorldSize;
    const glm::vec3 local(static_cast<float>(dx * unitsPerWorld), 0.0f, static_cast<float>(-dy * unitsPerWorld));
    return transform().transformPoint(local);
}

// Undoes geoToWorldPosition(). Longitude wraps, but y is not held, so a point beyond the north or
// south edge of the map gives a latitude past MAX_LATITUDE.
glm::dvec2 StreetMap::worldToGeoPosition(const glm::vec3& world) const {
    const glm::vec3 local = transform().inverseTransformPoint(world);
    const double unitsPerWorld = std::exp2(static_cast<double>(_zoom)) * _tileWorldSize;
    const glm::dvec2 c = mercator::project(_center.x, _center.y);
    const glm::dvec2 p(wrapUnit(c.x + local.x / unitsPerWorld), c.y - local.z / unitsPerWorld);
    return mercator::unproject(p);
}

// Entries run row by row from the north, west to east within a row, and there are none before the
// first layout.
std::vector<StreetMap::DrawnTile> StreetMap::drawnTiles() const {
    std::vector<DrawnTile> out;
    for (const Quad& q : _quads) out.push_back(q.drawn);
    return out;
}

void StreetMap::onStart() {
    if (_needsLayout) _layout();
}

// A pending layout comes first. Otherwise the missing tiles are looked over at most once a second,
// and one whose wait has ended is enough to lay out again, which lets _request() ask anew.
void StreetMap::update() {
    if (_needsLayout) {
        _layout();
        return;
    }
    const double now = engine::Time::unscaledTime();
    if (now < _nextRetryCheck) return;
    _nextRetryCheck = now + 1.0;
    for (const auto& [tile, until] : _missingUntil)
        if (until <= now) {
            // _layout() may erase from _missingUntil through _request(), so the loop must not go
            // on after it.
            _layout();
            return;
        }
}

// Expires the weak pointers in outstanding answers at once, without waiting for the destructor.
void StreetMap::onDestroy() { _self.reset(); }

// Brings the number of quads in line with the radius: 25 for a radius of 2. _layout() indexes
// _quads without a bounds check and so calls this first.
void StreetMap::_ensureQuads() {
    const size_t wanted = static_cast<size_t>(2 * _tileRadius + 1) * static_cast<size_t>(2 * _tileRadius + 1);
    while (_quads.size() > wanted) {
        engine::SceneObject::destroy(_quads.back().object);
        _quads.pop_back();
    }
    while (_quads.size() < wanted) {
        Quad q;
        q.object = engine::SceneObject::create("Tile", &sceneObject());
        q.object->layer(sceneObject().layer());
        // The quad's face looks along -Z; turned a quarter about X it lies flat, face up, with
        // its top edge (image north) towards +Z.
        q.object->transform().localRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
        q.renderer = q.object->addComponent<engine::MeshRenderer>();
        q.renderer->mesh(engine::MeshKind::Quad);
        // Each quad has a material of its own, because texture and texture offset differ from tile
        // to tile.
        q.material = std::make_shared<engine::Material>(engine::MaterialKind::Opaque);
        q.material->name = "map tile";
        q.renderer->material(q.material);
        _quads.push_back(std::move(q));
    }
}

// Rebuilds the whole picture from centre, zoom and cache. Raising _layoutCount first lets
// _imageFor() stamp the images used now, and _evict() at the end spares those carrying the new
// count.
void StreetMap::_layout() {
    _ensureQuads();
    _needsLayout = false;
    ++_layoutCount;
    StreetMapService& source = Services::map();
    const int sourceMin = source.minZoom(), sourceMax = source.maxZoom();
    const int zoom = std::clamp(static_cast<int>(std::floor(_zoom)), 0, mercator::MAX_ZOOM);
    // The drawn zoom is the whole one below, and the quads make up the fraction: at 15.5 tiles of
    // zoom 15 are drawn 100 * 1.414 = 141.4 units wide.
    const float size = _tileWorldSize * static_cast<float>(std::exp2(static_cast<double>(_zoom - zoom)));
    const long long across = mercator::tilesAcross(zoom);
    const glm::dvec2 c = _centreInTiles(zoom);
    const long long cx = static_cast<long long>(std::floor(c.x)), cy = static_cast<long long>(std::floor(c.y));

    std::set<TileId> wantedNow;
    size_t i = 0;
    for (int dy = -_tileRadius; dy <= _tileRadius; ++dy)
        for (int dx = -_tileRadius; dx <= _tileRadius; ++dx) {
            Quad& q = _quads[i++];
            q.object->layer(sceneObject().layer());  // seen by whichever camera sees the map
            const long long tx = cx + dx, ty = cy + dy;
            DrawnTile d;
            // Columns wrap round the world: at zoom 1, column -1 becomes 1. The position below
            // uses the unwrapped tx, so quads still lie side by side and a low zoom may show one
            // tile several times.
            d.tile = {zoom, static_cast<int>(((tx % across) + across) % across), static_cast<int>(ty)};
            d.size = size;
            d.localCentre = {static_cast<float>((static_cast<double>(tx) + 0.5 - c.x) * size), 0.0f,
                             static_cast<float>(-(static_cast<double>(ty) + 0.5 - c.y) * size)};
            const bool onWorld = ty >= 0 && ty < across;
            if (onWorld && sourceMax >= 0 && zoom >= sourceMin) {
                // Past the source's deepest zoom, neighbouring quads share an image: at zoom 21
                // with a source ending at 19, up to 16 tiles want the same ancestor.
                const TileId wanted = zoom > sourceMax ? ancestor(d.tile, zoom - sourceMax) : d.tile;
                wantedNow.insert(wanted);
                // The exact image is asked for even when a coarser one can stand in meanwhile.
                if (!_images.count(wanted)) _request(wanted);
                d.hasImage = _imageFor(d.tile, sourceMax, d.imageTile, d.uvScaleOffset);
            }
            q.object->transform().localPosition(d.localCentre);
            q.object->transform().localScale({size, size, 1.0f});
            q.material->mainTexture(d.hasImage ? _images[d.imageTile].texture : gridTexture());
            q.material->mainTextureScaleOffset(d.hasImage ? d.uvScaleOffset : glm::vec4(1, 1, 0, 0));
            q.drawn = d;
        }
    // Both steps need the finished loop: only then is the wanted set complete and every image in
    // use stamped.
    _cancelLeftBehind(wantedNow);
    _evict();
}

bool StreetMap::_imageFor(const TileId& tile, int sourceMaxZoom, TileId& imageTile, glm::vec4& uv) {
    // Levels deeper than the source's last zoom are skipped, as the source offers no images there.
    const int first = std::max(0, tile.zoom - sourceMaxZoom);
    for (int levels = first; levels <= tile.zoom && levels <= first + FALLBACK_LEVELS; ++levels) {
        const TileId candidate = ancestor(tile, levels);
        auto it = _images.find(candidate);
        if (it == _images.end()) continue;
        it->second.lastUsed = _layoutCount;
        imageTile = candidate;
        // The part of the coarser image over this tile; v runs from the southern edge up.
        const float part = 1.0f / static_cast<float>(1 << levels);
        const int column = tile.x - (candidate.x << levels), row = tile.y - (candidate.y << levels);
        // Tile (5, 6) one level below image (2, 3) is column 1, row 0, its north-east quarter:
        // scale 0.5 and offset (0.5, 0.5). With levels at 0 this gives the whole image, (1, 1, 0,
        // 0).
        uv = {part, part, static_cast<float>(column) * part, 1.0f - static_cast<float>(row + 1) * part};
        return true;
    }
    return false;
}

// Does nothing while a request is under way or the wait after an empty answer still runs, so
// layouts may call it freely for the same tile.
void StreetMap::_request(const TileId& tile) {
    if (_pending.count(tile)) return;
    if (auto missing = _missingUntil.find(tile); missing != _missingUntil.end()) {
        if (engine::Time::unscaledTime() < missing->second) return;
        _missingUntil.erase(missing);
    }
    _pending.insert(tile);
    std::weak_ptr<StreetMap*> self = _self;
    Services::map().requestTile(tile, [self, tile](std::shared_ptr<engine::Texture> image) {
        if (auto map = self.lock()) (*map)->_received(tile, std::move(image));
    });
}

// An image is kept even if its request was called off, since it may serve a later pan. The layout
// is left to update(), so many answers in one frame cause one.
void StreetMap::_received(const TileId& tile, std::shared_ptr<engine::Texture> image) {
    const bool wasPending = _pending.erase(tile) > 0;
    if (image) {
        _images[tile] = {std::move(image), _layoutCount};
    } else if (wasPending) {
        // An answer without an image for a request that was called off says nothing about the tile.
        _missingUntil[tile] = engine::Time::unscaledTime() + RETRY_MISSING_AFTER_S;
    }
    _needsLayout = true;
}

void StreetMap::_cancelLeftBehind(const std::set<TileId>& wanted) {
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (wanted.count(*it)) {
            ++it;
            continue;
        }
        const TileId gone = *it;
        // Erased before the source is told, so that the empty answer to the cancelled request does
        // not put the tile on the missing list. The copy above is needed because erasing ends the
        // life of *it.
        it = _pending.erase(it);
        Services::map().cancelTile(gone);
    }
}

// Drops the longest unused images until IMAGES_KEPT remain. Those used by the present layout are
// not candidates, so a large radius can keep the cache above that number.
void StreetMap::_evict() {
    if (_images.size() <= IMAGES_KEPT) return;
    std::vector<std::pair<unsigned long long, TileId>> byAge;
    for (const auto& [tile, image] : _images)
        if (image.lastUsed < _layoutCount) byAge.emplace_back(image.lastUsed, tile);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [age, tile] : byAge) {
        if (_images.size() <= IMAGES_KEPT) break;
        _images.erase(tile);
    }
}

std::shared_ptr<engine::Texture> StreetMap::gridTexture() {
    static const std::shared_ptr<engine::Texture> grid = [] {
        constexpr int SIZE = 256;
        auto t = std::make_shared<engine::Texture>(SIZE, SIZE);
        t->name = "map grid";
        const engine::Color32 ground{236, 232, 224, 255}, street{255, 255, 255, 255}, kerb{214, 208, 198, 255};
        // Main streets along the tile edges (half on each tile, so neighbours join into one) and
        // through the middle; side streets at the quarters.
        auto kind = [](int v) {
            // Distance to the nearest main street. Pixels 0 to 3 are street, 4 is kerb and 5 is
            // ground; the middle street covers 125 to 131.
            const int d = std::min({v, SIZE - 1 - v, std::abs(v - SIZE / 2)});
            const int q = std::min(std::abs(v - SIZE / 4), std::abs(v - 3 * SIZE / 4));
            if (d < 4 || q < 2) return 2;
            if (d < 5 || q < 3) return 1;
            return 0;
        };
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                // The larger kind wins, so a street crosses a kerb unbroken at junctions.
                const int k = std::max(kind(x), kind(y));
                t->setPixel32(x, y, k == 2 ? street : k == 1 ? kerb : ground);
            }
        return t;
    }();
    return grid;
}

}  // namespace services
