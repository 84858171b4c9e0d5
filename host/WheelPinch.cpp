#include "host/WheelPinch.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace host {

void WheelPinch::notch(glm::vec2 pointer, float steps) {
    if (!_down) {
        _centre = pointer;
        _span = START_SPAN;
        engine::Input::fingerDown(1, _centre - glm::vec2(_span * 0.5f, 0));
        engine::Input::fingerDown(2, _centre + glm::vec2(_span * 0.5f, 0));
        _down = true;
        // The fingers are down this frame; their spread comes on the next one, as a pinch first
        // touches and then moves.
        _justDown = true;
        _heldSteps += steps;
    } else if (_justDown) {
        _heldSteps += steps;
    } else {
        _spread(steps);
    }
    _rest = REST_SECONDS;
}

void WheelPinch::_spread(float steps) {
    _span = std::clamp(_span * (1.0f + SPREAD_PER_NOTCH * steps), 20.0f, 4000.0f);
    engine::Input::fingerMove(1, _centre - glm::vec2(_span * 0.5f, 0));
    engine::Input::fingerMove(2, _centre + glm::vec2(_span * 0.5f, 0));
}

void WheelPinch::frame(float dt) {
    if (!_down) return;
    if (_justDown) {
        _justDown = false;  // down for this frame; the held notches move them on the next
        return;
    }
    if (_heldSteps != 0) {
        _spread(_heldSteps);
        _heldSteps = 0;
    }
    _rest -= dt;
    if (_rest > 0) return;
    engine::Input::fingerUp(1, _centre - glm::vec2(_span * 0.5f, 0));
    engine::Input::fingerUp(2, _centre + glm::vec2(_span * 0.5f, 0));
    _down = false;
}

}  // namespace host
