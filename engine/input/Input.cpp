/*
 * Keeps one shared list of touches that the host's finger events edit and the getters read.
 * beginFrame has to run before a frame's events: it drops finished touches and sets the others to
 * Stationary, and the events then set new phases. A touch that ended therefore stays readable
 * until the next beginFrame, and lastPointer still answers for finger 0 once its touch is gone.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {
namespace {

struct InputState {
    std::vector<Touch> touches;
    float frameDelta = 0;
    DeviceOrientation orientation = DeviceOrientation::Portrait;
    bool backKey = false;
    glm::vec2 lastPointer{0};
};

InputState& inputState() {
    static InputState s;
    return s;
}

Touch* findFinger(int fingerId) {
    for (auto& t : inputState().touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

}  // namespace

const std::vector<Touch>& Input::touches() { return inputState().touches; }
int Input::touchCount() { return static_cast<int>(inputState().touches.size()); }

// The pointer leads into the touches vector, so use it before the next finger event or beginFrame
// changes the list.
const Touch* Input::touch(int index) {
    auto& t = inputState().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? &t[index] : nullptr;
}

const Touch* Input::touchByFinger(int fingerId) { return findFinger(fingerId); }

glm::vec2 Input::pointerPosition() {
    if (const Touch* t = findFinger(0)) return t->position;
    return inputState().lastPointer;
}

bool Input::pointerDown() {
    const Touch* t = findFinger(0);
    return t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
}

bool Input::pointerPressedThisFrame() {
    const Touch* t = findFinger(0);
    return t && t->phase == TouchPhase::Began;
}

bool Input::pointerReleasedThisFrame() {
    const Touch* t = findFinger(0);
    return t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled);
}

DeviceOrientation Input::deviceOrientation() { return inputState().orientation; }
bool Input::backKeyPressed() { return inputState().backKey; }

void Input::beginFrame(float frameDelta) {
    auto& s = inputState();
    // Kept so that a finger going down later in this frame gets the same deltaTime as the touches
    // updated below.
    s.frameDelta = frameDelta;
    s.backKey = false;
    std::erase_if(s.touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
        t.deltaTime = frameDelta;
    }
}

void Input::fingerDown(int fingerId, glm::vec2 position) {
    // A finger already listed is moved, not added again, which keeps one entry per id for
    // findFinger.
    if (Touch* existing = findFinger(fingerId)) {
        existing->position = position;
        return;
    }
    inputState().touches.push_back({fingerId, position, {0, 0}, inputState().frameDelta, TouchPhase::Began});
    if (fingerId == 0) inputState().lastPointer = position;
}

void Input::fingerMove(int fingerId, glm::vec2 position) {
    Touch* t = findFinger(fingerId);
    if (!t) return;
    // Moves within a frame add up: from 10 to 13 to 18 gives 3 + 5 = 8. This must precede the new
    // position, or the difference would be zero.
    t->deltaPosition += position - t->position;
    t->position = position;
    // Began stays through a move in the same frame, so that pointerPressedThisFrame still sees the
    // press.
    if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
    if (fingerId == 0) inputState().lastPointer = position;
}

void Input::fingerUp(int fingerId, glm::vec2 position) {
    Touch* t = findFinger(fingerId);
    if (!t) return;
    t->deltaPosition += position - t->position;
    t->position = position;
    t->phase = TouchPhase::Ended;
    if (fingerId == 0) inputState().lastPointer = position;
}

void Input::fingerCancel(int fingerId) {
    if (Touch* t = findFinger(fingerId)) t->phase = TouchPhase::Canceled;
}

void Input::deviceOrientation(DeviceOrientation orientation) { inputState().orientation = orientation; }
void Input::pressBackKey() { inputState().backKey = true; }

}  // namespace engine
