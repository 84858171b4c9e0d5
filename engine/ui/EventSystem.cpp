/*
 * Turns the frame's touches into pressed shading and clicks on buttons. processFrame() lays out
 * the canvases, then finds the button under a touch by raycast and follows it by finger id in the
 * state shared through eventState(). Held and clicked buttons are gathered during the touch loop;
 * the shading is updated after it and the clicks run last, when the press table is no longer being
 * walked.
 */
#include "engine/ui/EventSystem.h"

#include <map>

#include "engine/core/FrameLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

struct Press {
    Button* button = nullptr;  // checked with Button::exists before use: it may have gone
};

struct EventState {
    bool installed = false;
    std::map<int, Press> presses;  // by finger id
    std::vector<Button*> shownPressed;
};

EventState& eventState() {
    static EventState s;
    return s;
}

// The button that owns the topmost UI object under the point: a panel over a button takes the
// touch even if the button is below it.
Button* buttonAt(glm::vec2 point) {
    auto hits = UiRaycaster::raycastAll(point);
    return hits.empty() ? nullptr : hits.front()->getComponentInParent<Button>();
}

// Releases the previous buttons before pressing the new ones, so a button in both lists ends up
// pressed.
void showPressed(std::vector<Button*> now) {
    auto& s = eventState();
    for (Button* b : s.shownPressed)
        if (Button::exists(b)) b->pressed(false);
    for (Button* b : now) b->pressed(true);
    s.shownPressed = std::move(now);
}

}  // namespace

void EventSystem::install() {
    auto& s = eventState();
    if (s.installed) return;
    s.installed = true;
    FrameLoop::addSystem(FrameStage::BeforeUpdate, [] { processFrame(); });
}

bool EventSystem::isPointerOverUi(int fingerId) {
    glm::vec2 point;
    if (fingerId < 0) {
        point = Input::pointerPosition();
    } else {
        const Touch* t = Input::touchByFinger(fingerId);
        if (!t) return false;
        point = t->position;
    }
    return !UiRaycaster::raycastAll(point).empty();
}

void EventSystem::processFrame() {
    Canvas::layoutAll();

    auto& presses = eventState().presses;
    std::vector<Button*> held;
    std::vector<Button*> clicked;
    for (const Touch& t : Input::touches()) {
        switch (t.phase) {
            case TouchPhase::Began: {
                Button* b = buttonAt(t.position);
                // A touch that begins off a button or on a disabled one is stored with a null
                // button. Sliding onto a button and lifting there then does not click it, because
                // Ended finds an entry and does not take the touch for a quick tap.
                presses[t.fingerId] = {b && b->isInteractable() ? b : nullptr};
                if (presses[t.fingerId].button) held.push_back(b);
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary: {
                auto it = presses.find(t.fingerId);
                if (it == presses.end()) break;
                Button* b = it->second.button;
                // Sliding off drops the button from held but keeps the press, so sliding back
                // shades it again.
                if (Button::exists(b) && buttonAt(t.position) == b) held.push_back(b);
                break;
            }
            case TouchPhase::Ended: {
                auto it = presses.find(t.fingerId);
                Button* under = buttonAt(t.position);
                // Down and up within one frame: a tap where it ended.
                Button* start = it != presses.end() ? it->second.button : under;
                if (it != presses.end()) presses.erase(it);
                if (start && start == under && Button::exists(start)) clicked.push_back(start);
                break;
            }
            case TouchPhase::Canceled: presses.erase(t.fingerId); break;
        }
    }
    // Fingers that went away without an end.
    std::erase_if(presses, [](const auto& entry) { return !Input::touchByFinger(entry.first); });
    showPressed(std::move(held));
    // An earlier click may destroy or disable a button later in the list, so both are checked
    // right before the click.
    for (Button* b : clicked)
        if (Button::exists(b) && b->isInteractable()) b->click();
}

}  // namespace engine
