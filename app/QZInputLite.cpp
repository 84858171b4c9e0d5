/*
 * Follows touches frame by frame and raises a swipe event when one ends far enough from its start.
 * The update records the start in fingerUp and the end in fingerDown, then checkSwipe compares the
 * two and calls the matching OnSwipe method.
 */
#include "app/QZInputLite.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/ConstantsEvent.h"
#include "engine/core/Templates.h"
#include "engine/input/Input.h"

namespace QZ {

ENGINE_COMPONENT_NAMED(QZInputLite, "QZInputLite");

void QZInputLite::update() {
    for (const engine::Touch& touch : engine::Input::touches()) {
        if (touch.phase == engine::TouchPhase::Began) {
            fingerUp = touch.position;
            fingerDown = touch.position;
        } else if (touch.phase == engine::TouchPhase::Ended) {
            fingerDown = touch.position;
            checkSwipe();
        }
    }
}

// From (100, 100) to (130, 180), dy is 80 and dx is 30, so it is UP. Both comparisons are strict:
// a move of exactly the threshold raises nothing.
void QZInputLite::checkSwipe() {
    const float dy = fingerDown.y - fingerUp.y;
    const float dx = fingerDown.x - fingerUp.x;
    const float vertical = std::fabs(dy);
    const float horizontal = std::fabs(dx);
    if (vertical > SWIPE_THRESHOLD && vertical > horizontal) {
        if (dy > 0) OnSwipeUp();
        else if (dy < 0) OnSwipeDown();
    } else if (horizontal > SWIPE_THRESHOLD && horizontal > vertical) {
        if (dx > 0) OnSwipeRight();
        else if (dx < 0) OnSwipeLeft();
    } else {
        return;
    }
    // Moves the start to the end point, so a repeated check measures no movement and raises no
    // second swipe.
    fingerUp = fingerDown;
}

void QZInputLite::OnSwipeUp() { ConstantsEvent::dispatchSwipe(SWIPE::UP); }
void QZInputLite::OnSwipeDown() { ConstantsEvent::dispatchSwipe(SWIPE::DOWN); }
void QZInputLite::OnSwipeLeft() { ConstantsEvent::dispatchSwipe(SWIPE::LEFT); }
void QZInputLite::OnSwipeRight() { ConstantsEvent::dispatchSwipe(SWIPE::RIGHT); }

void QZInputLite::readFields(const nlohmann::json& fields) {
    auto it = fields.find("SWIPE_THRESHOLD");
    if (it != fields.end() && it->is_number()) SWIPE_THRESHOLD = it->get<float>();
}

}  // namespace QZ
