#pragma once
// The user's hands on the street map: one finger drags it (the spot under the finger stays
// under it) and flings it on a fast release, slowing down to rest; two fingers pinch it about
// their midpoint (the window's wheel comes as such a pinch round the pointer); a short touch
// that barely moves is a tap, handed to the world, which opens a pin's photo or, for a second
// tap on the bare map, asks for a zoom in at it (zoomInAt). Fingers that come down on the HUD
// are left to it.
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <set>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
class Camera;
}
namespace services {
class StreetMap;
}

class MapGestures {
public:
    static constexpr float TAP_SLOP_OF_SCREEN = 0.012f;  // of the screen's height
    static constexpr float TAP_MAX_SECONDS = 0.5f;
    static constexpr float DOUBLE_TAP_SECONDS = 0.35f;
    static constexpr float DOUBLE_TAP_SLOP_OF_SCREEN = 0.04f;
    static constexpr float FLING_MIN_OF_SCREEN_PER_S = 0.25f;  // release speed that flings
    static constexpr float FLING_SLOWDOWN_S = 0.3f;            // the fling's speed falls by e in this

    // Whether a finger that goes down should be left alone (it is over the HUD).
    using OverUi = std::function<bool(int fingerId)>;

    // One frame: reads the touches and moves the map. Returns true when the user moved it.
    bool update(const std::vector<engine::Touch>& touches, float dt, services::StreetMap& map,
                const engine::Camera& camera, const OverUi& overUi);
    // The tap of this frame, if one ended.
    std::optional<glm::vec2> tap() const { return _tap; }
    // A tap that found no pin: true when it is the second of a double tap (the map zooms in).
    bool bareTap(glm::vec2 at, services::StreetMap& map, const engine::Camera& camera);
    // Ends a fling and forgets the fingers (leaving map mode).
    void reset();
    bool flinging() const { return glm::length(_flingVelocity) > 0; }
    bool touching() const { return !_fingers.empty(); }

    // Where a screen point falls on the map's plane; false when the view runs along it.
    static bool mapPoint(const engine::Camera& camera, const services::StreetMap& map, glm::vec2 screen,
                         glm::vec3& world);

private:
    struct Finger {
        int id = 0;
        glm::vec2 start{0}, last{0};
        float age = 0;
        bool dragged = false;
    };
    Finger* _find(int id);
    void _pan(const Finger& f, glm::vec2 to, float dt, services::StreetMap& map, const engine::Camera& camera);

    std::vector<Finger> _fingers;  // down on the map, in the order they came
    std::set<int> _ignored;        // down on the HUD
    bool _wasPinching = false;     // a pinch's fingers never tap, even the last to lift
    glm::vec3 _velocity{0};        // world units a second while dragging, smoothed
    glm::vec3 _flingVelocity{0};
    std::optional<glm::vec2> _tap;
    std::optional<glm::vec2> _lastBareTap;
    float _sinceBareTap = 1e9f;
};
