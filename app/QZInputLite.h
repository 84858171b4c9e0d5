#pragma once
// Turns finished touches into swipes on the event bus. A touch that ends further than
// SWIPE_THRESHOLD pixels from where it began, mostly along one axis, is a swipe in that
// direction (screen y up: moving up is UP). Equal movement along both axes is no swipe.
// Buttons can raise a swipe directly with OnSwipeUp and the others.
#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"

namespace QZ {

class QZInputLite : public engine::Component {
public:
    // Where the last touch ended (after a recognised swipe, also where the next check starts).
    glm::vec2 fingerDown{0};
    // Where that touch began.
    glm::vec2 fingerUp{0};
    // Pixels; a scene may set another value.
    float SWIPE_THRESHOLD = 20.0f;

    // Compares fingerDown with fingerUp and raises the swipe they make, if any.
    void checkSwipe();
    void OnSwipeUp();
    void OnSwipeDown();
    void OnSwipeLeft();
    void OnSwipeRight();

    void readFields(const nlohmann::json& fields) override;

protected:
    void update() override;
};

}  // namespace QZ
