#pragma once
// The mouse wheel as a pinch: two fingers (ids 1 and 2) go down either side of the pointer at
// the first notch, spread or close with each notch, and lift a moment after the last one. The
// first notch counts too: its spread is made on the next frame, once the fingers are down.
#include <glm/glm.hpp>

namespace host {

class WheelPinch {
public:
    // A wheel notch at the pointer (screen pixels); up spreads the fingers.
    void notch(glm::vec2 pointer, float steps);
    // Once a frame, after the frame's events: lifts the fingers when the wheel has rested.
    void frame(float dt);

    static constexpr float START_SPAN = 240;  // pixels between the fingers
    static constexpr float SPREAD_PER_NOTCH = 0.08f;
    static constexpr float REST_SECONDS = 0.3f;

private:
    bool _down = false;
    glm::vec2 _centre{0};
    float _span = START_SPAN;
    float _rest = 0;
    bool _justDown = false;  // the fingers came down this frame
    float _heldSteps = 0;    // the first notch's spread, made once they have been down a frame
    void _spread(float steps);
};

}  // namespace host
