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
        // The fingers are down this frame; the first spread moves them on the next notch, as
        // a pinch first touches and then moves.
    } else {
        _span = std::clamp(_span * (1.0f + SPREAD_PER_NOTCH * steps), 20.0f, 4000.0f);
        engine::Input::fingerMove(1, _centre - glm::vec2(_span * 0.5f, 0));
        engine::Input::fingerMove(2, _centre + glm::vec2(_span * 0.5f, 0));
    }
    _rest = REST_SECONDS;
}

void WheelPinch::frame(float dt) {
    if (!_down) return;
    _rest -= dt;
    if (_rest > 0) return;
    engine::Input::fingerUp(1, _centre - glm::vec2(_span * 0.5f, 0));
    engine::Input::fingerUp(2, _centre + glm::vec2(_span * 0.5f, 0));
    _down = false;
}

}  // namespace host
