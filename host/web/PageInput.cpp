#include "host/web/PageInput.h"

#include <emscripten/html5.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "host/DeviceTurn.h"
#include "host/WheelPinch.h"

namespace host::web {
namespace {

// Touch identifiers are the browser's; the mouse is finger 0, so touches keep clear of it.
constexpr int kTouchFingerBase = 10;

struct PageEvent {
    enum class Kind { Down, Move, Up, Cancel, Wheel, Back, Turn } kind;
    int finger = 0;
    glm::vec2 position{0};
    float steps = 0;
};

std::vector<PageEvent>& held() {
    static std::vector<PageEvent> events;
    return events;
}

WheelPinch& pinch() {
    static WheelPinch p;
    return p;
}

// CSS pixels on the canvas, from its top-left, to screen pixels from the bottom-left: the canvas
// may be shown at another size than it draws.
glm::vec2 toScreen(double x, double y) {
    double cssW = 1, cssH = 1;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const float sx = static_cast<float>(engine::Screen::width() / (cssW > 0 ? cssW : 1));
    const float sy = static_cast<float>(engine::Screen::height() / (cssH > 0 ? cssH : 1));
    return {static_cast<float>(x) * sx, static_cast<float>(engine::Screen::height()) - static_cast<float>(y) * sy};
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        PageEvent event{PageEvent::Kind::Move, kTouchFingerBase + static_cast<int>(t.identifier),
                        toScreen(static_cast<double>(t.targetX), static_cast<double>(t.targetY))};
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) event.kind = PageEvent::Kind::Down;
        else if (type == EMSCRIPTEN_EVENT_TOUCHEND) event.kind = PageEvent::Kind::Up;
        else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) event.kind = PageEvent::Kind::Cancel;
        held().push_back(event);
    }
    return EM_TRUE;  // no page scrolling or zooming under the app, and no mouse events made up from touches
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const glm::vec2 at = toScreen(static_cast<double>(e->targetX), static_cast<double>(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) held().push_back({PageEvent::Kind::Down, 0, at});
    else if (type == EMSCRIPTEN_EVENT_MOUSEUP) held().push_back({PageEvent::Kind::Up, 0, at});
    else if (e->buttons & 1) held().push_back({PageEvent::Kind::Move, 0, at});
    return EM_TRUE;
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void*) {
    if (e->deltaY == 0) return EM_FALSE;
    // One notch per event; up (negative delta) spreads the fingers, as the window's wheel does.
    PageEvent event{PageEvent::Kind::Wheel, 0,
                    toScreen(static_cast<double>(e->mouse.targetX), static_cast<double>(e->mouse.targetY))};
    event.steps = e->deltaY < 0 ? 1.0f : -1.0f;
    held().push_back(event);
    return EM_TRUE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat) return EM_FALSE;
    const std::string key = e->key;
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack") held().push_back({PageEvent::Kind::Back});
    else if (key == "r" || key == "R") held().push_back({PageEvent::Kind::Turn});
    else return EM_FALSE;
    return EM_TRUE;
}

}  // namespace

void listenToPageInput() {
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    // Moves and releases are heard on the whole page, so a drag that leaves the canvas still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, onWheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
}

void deliverPageInput(float dt) {
    std::vector<PageEvent> events;
    events.swap(held());
    for (const PageEvent& e : events) {
        switch (e.kind) {
            case PageEvent::Kind::Down: engine::Input::fingerDown(e.finger, e.position); break;
            case PageEvent::Kind::Move: engine::Input::fingerMove(e.finger, e.position); break;
            case PageEvent::Kind::Up: engine::Input::fingerUp(e.finger, e.position); break;
            case PageEvent::Kind::Cancel: engine::Input::fingerCancel(e.finger); break;
            case PageEvent::Kind::Wheel: pinch().notch(e.position, e.steps); break;
            case PageEvent::Kind::Back: engine::Input::pressBackKey(); break;
            case PageEvent::Kind::Turn: turnDevice(); break;
        }
    }
    pinch().frame(dt);
}

}  // namespace host::web
