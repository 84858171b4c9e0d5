/*
 * Turns each frame's touches into pans and zooms of the street map. update takes in new fingers
 * first, then moves the map by a pinch or a drag, then judges lifted fingers as a tap or a fling,
 * and last carries a running fling on. Screen positions become map movement through mapPoint, so
 * distances are in world units on the map's plane. A tap is only reported here; the caller hands
 * it back through bareTap when it hit no pin, and that call relies on the clock update advances.
 */
#include "world/MapGestures.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Screen.h"
#include "engine/physics/Ray.h"
#include "engine/render/Camera.h"
#include "services/map/StreetMap.h"

namespace {

float screenHeight() { return static_cast<float>(std::max(1, engine::Screen::height())); }

}  // namespace

// Meets the ray through the pixel with the plane through the map's position, at right angles to
// its up axis. With the camera 10 units above and looking straight down, along is -1 and the other
// product -10, so t is 10.
bool MapGestures::mapPoint(const engine::Camera& camera, const services::StreetMap& map, glm::vec2 screen,
                           glm::vec3& world) {
    const engine::Ray ray = camera.screenPointToRay(screen);
    const glm::vec3 origin = map.transform().position();
    const glm::vec3 up = map.transform().up();
    const float along = glm::dot(ray.direction, up);
    // A ray nearly parallel to the plane would divide by almost zero; world is left as it was.
    if (std::abs(along) < 1e-6f) return false;
    const float t = glm::dot(origin - ray.origin, up) / along;
    world = ray.origin + ray.direction * t;
    return std::isfinite(world.x) && std::isfinite(world.z);
}

MapGestures::Finger* MapGestures::_find(int id) {
    for (Finger& f : _fingers)
        if (f.id == id) return &f;
    return nullptr;
}

// _sinceBareTap can stay as it is, because bareTap looks at it only when _lastBareTap holds a
// value.
void MapGestures::reset() {
    _fingers.clear();
    _ignored.clear();
    _wasPinching = false;
    _velocity = _flingVelocity = glm::vec3(0);
    _tap.reset();
    _lastBareTap.reset();
}

// Both points are projected before the map moves, so their difference is what brings the touched
// spot under the finger again. When either misses the plane nothing moves. The caller updates the
// finger's last position afterwards.
void MapGestures::_pan(const Finger& f, glm::vec2 to, float dt, services::StreetMap& map,
                       const engine::Camera& camera) {
    glm::vec3 from3, to3;
    if (!mapPoint(camera, map, f.last, from3) || !mapPoint(camera, map, to, to3)) return;
    const glm::vec3 delta = to3 - from3;
    map.panBy(delta);
    // Each frame counts for 60 percent: at a steady 10 units a second the smoothed speed goes 0,
    // 6, 8.4, so one jerky frame does not decide a fling.
    if (dt > 0) _velocity = glm::mix(_velocity, delta / dt, 0.6f);
}

bool MapGestures::update(const std::vector<engine::Touch>& touches, float dt, services::StreetMap& map,
                         const engine::Camera& camera, const OverUi& overUi) {
    _tap.reset();
    _sinceBareTap += dt;
    bool moved = false;

    // Fingers that came or went this frame.
    for (const engine::Touch& t : touches) {
        // A finger refused here stays in _ignored until it lifts, so sliding off the HUD does not
        // make it start dragging the map.
        if (t.phase == engine::TouchPhase::Began && !_find(t.fingerId) && !_ignored.count(t.fingerId)) {
            if (overUi && overUi(t.fingerId)) {
                _ignored.insert(t.fingerId);
                continue;
            }
            _fingers.push_back({t.fingerId, t.position, t.position, 0, false});
            _flingVelocity = _velocity = glm::vec3(0);  // a finger down stops a fling
        }
    }
    // Stays set until the last finger is up, which keeps the end of a pinch from counting as a tap
    // or a fling.
    if (_fingers.size() >= 2) _wasPinching = true;

    const float slop = TAP_SLOP_OF_SCREEN * screenHeight();
    if (_fingers.size() >= 2) {
        Finger& a = _fingers[0];
        Finger& b = _fingers[1];
        const engine::Touch* ta = nullptr;
        const engine::Touch* tb = nullptr;
        for (const engine::Touch& t : touches) {
            if (t.fingerId == a.id) ta = &t;
            if (t.fingerId == b.id) tb = &t;
        }
        // A finger without a touch this frame counts as resting where it was last seen.
        const glm::vec2 pa = ta ? ta->position : a.last, pb = tb ? tb->position : b.last;
        const glm::vec2 midBefore = (a.last + b.last) * 0.5f, midNow = (pa + pb) * 0.5f;
        const float spanBefore = glm::distance(a.last, b.last), spanNow = glm::distance(pa, pb);
        glm::vec3 at;
        // Spans of a pixel or less would make the ratio wild or infinite. Each doubling of the
        // span is one zoom level: 100 to 200 pixels adds 1, 200 to 100 takes 1 away.
        if (spanBefore > 1 && spanNow > 1 && spanNow != spanBefore && mapPoint(camera, map, midBefore, at)) {
            map.zoomAbout(at, map.zoom() + static_cast<float>(std::log2(spanNow / spanBefore)));
            moved = true;
        }
        if (midNow != midBefore) {
            // The zoom held the spot under the old midpoint still; this pan then carries it to the
            // new one. The zero time keeps _pan from touching the velocity.
            Finger mid{0, midBefore, midBefore, 0, true};
            _pan(mid, midNow, 0, map, camera);
            moved = true;
        }
        a.last = pa;
        b.last = pb;
        _velocity = glm::vec3(0);  // a pinch never flings
    } else if (_fingers.size() == 1) {
        Finger& f = _fingers[0];
        f.age += dt;
        for (const engine::Touch& t : touches) {
            if (t.fingerId != f.id) continue;
            // On a screen 1920 pixels high the slop is about 23 pixels. Once passed, the finger
            // stays a drag even if it returns to its start.
            if (!f.dragged && glm::distance(t.position, f.start) > slop) {
                // From the spot first touched: the map follows the finger exactly, slop included.
                f.dragged = true;
                f.last = f.start;
            }
            if (f.dragged && t.position != f.last) {
                _pan(f, t.position, dt, map, camera);
                moved = true;
            } else if (dt > 0) {
                _velocity = glm::mix(_velocity, glm::vec3(0), 0.6f);  // resting before a release: no fling
            }
            f.last = t.position;
        }
    }

    // Fingers that lifted.
    for (const engine::Touch& t : touches) {
        const bool up = t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
        if (!up) continue;
        _ignored.erase(t.fingerId);
        auto it = std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.id == t.fingerId; });
        if (it == _fingers.end()) continue;
        // Copied, since erasing ends the life of the element the iterator points to.
        const Finger f = *it;
        _fingers.erase(it);
        if (!_fingers.empty()) {
            // Left with one of a pinch's fingers: it drags on from where it is, never taps.
            for (Finger& other : _fingers) other.dragged = true;
            continue;
        }
        if (t.phase == engine::TouchPhase::Ended && !_wasPinching && !f.dragged && f.age <= TAP_MAX_SECONDS) {
            _tap = t.position;
        } else if (t.phase == engine::TouchPhase::Ended && f.dragged && !_wasPinching) {
            glm::vec3 a, b;
            // The release speed in screen terms, so a fling feels the same at every zoom.
            if (mapPoint(camera, map, {0, 0}, a) && mapPoint(camera, map, {0, screenHeight()}, b)) {
                const float unitsPerScreen = glm::distance(a, b);
                // If the screen's height spans 8 world units, a release at 3 units a second is
                // 0.375 screens a second and flings, while 1.5 units gives 0.1875 and does not.
                if (unitsPerScreen > 0 && glm::length(_velocity) / unitsPerScreen > FLING_MIN_OF_SCREEN_PER_S)
                    _flingVelocity = _velocity;
            }
        }
        // Reached only when the last finger is up, as the branch for remaining fingers continues
        // the loop before it.
        _velocity = glm::vec3(0);
        _wasPinching = false;
    }

    if (_fingers.empty() && flinging() && dt > 0) {
        map.panBy(_flingVelocity * dt);
        moved = true;
        // The exponential makes the slowdown the same at any frame rate: after 0.3 seconds about
        // 37 percent of the speed is left.
        _flingVelocity *= std::exp(-dt / FLING_SLOWDOWN_S);
        glm::vec3 a, b;
        const bool known = mapPoint(camera, map, {0, 0}, a) && mapPoint(camera, map, {0, screenHeight()}, b);
        // At rest once it moves less than a pixel a frame.
        if (!known || glm::length(_flingVelocity) * dt < glm::distance(a, b) / screenHeight())
            _flingVelocity = glm::vec3(0);
    }
    return moved;
}

// The first tap is remembered and answers false; one too late or too far away becomes the new
// first tap. A matching second clears the memory, so a third quick tap starts a new pair instead
// of zooming again.
bool MapGestures::bareTap(glm::vec2 at, services::StreetMap& map, const engine::Camera& camera) {
    const float reach = DOUBLE_TAP_SLOP_OF_SCREEN * screenHeight();
    const bool second =
        _lastBareTap && _sinceBareTap <= DOUBLE_TAP_SECONDS && glm::distance(*_lastBareTap, at) <= reach;
    if (!second) {
        _lastBareTap = at;
        _sinceBareTap = 0;
        return false;
    }
    _lastBareTap.reset();
    glm::vec3 spot;
    if (mapPoint(camera, map, at, spot)) map.zoomAbout(spot, map.zoom() + 1.0f);
    return true;
}
