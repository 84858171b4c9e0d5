/*
 * Runs a screen's life from start to destruction as a small timed state machine. onStart measures
 * the parent and calls _init, which begins the opening transition; update then advances the tweens
 * and the countdown in _update, whose end leads to IDLE or CLOSED through the completion hooks.
 * State changes after _init go through _setState, which reloads the timer for the transition being
 * entered.
 */
#include "screens/ScreenBase.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UiRect.h"
#include "screens/ScreenManager.h"

namespace {

engine::SceneObject* findBelow(const engine::SceneObject& pRoot, std::string_view pName) {
    for (engine::Transform* child : pRoot.transform().children()) {
        engine::SceneObject& object = child->sceneObject();
        if (object.name() == pName) return &object;
        // A child's whole subtree is searched before its next sibling, so a deep match can win
        // over a shallower one further on.
        if (engine::SceneObject* found = findBelow(object, pName)) return found;
    }
    return nullptr;
}

}  // namespace

ScreenBase::ScreenBase() = default;
ScreenBase::~ScreenBase() = default;

void ScreenBase::open() { _setState(SCREEN_STATE::TRANSITION_IN); }

void ScreenBase::close() {
    // A close request during the opening transition is dropped, not queued, and a repeated one
    // cannot restart the closing timer.
    if (_state == SCREEN_STATE::IDLE) _setState(SCREEN_STATE::TRANSITION_OUT);
}

bool ScreenBase::handleClick(const std::string& operation, engine::Button&) { return _runOperation(operation); }

bool ScreenBase::_runOperation(std::string_view pOperation) {
    if (pOperation == "close") {
        close();
        // The operation counts as handled even when close() ignores it because the screen is not
        // idle.
        return true;
    }
    return false;
}

void ScreenBase::_init() {
    _tweener = std::make_unique<QZ::Tween::Tweener>();
    _state = SCREEN_STATE::TRANSITION_IN;
    _transitionTimer = TRANSITION_TIME;
    _transitionOpenTime = TRANSITION_TIME;
    _transitionCloseTime = TRANSITION_TIME;
}

void ScreenBase::_dispose() {}

void ScreenBase::_setState(SCREEN_STATE pState) {
    _state = pState;
    if (pState == SCREEN_STATE::TRANSITION_IN) _transitionTimer = _transitionOpenTime;
    if (pState == SCREEN_STATE::TRANSITION_OUT) _transitionTimer = _transitionCloseTime;
}

void ScreenBase::_update(float dt) {
    if (_state != SCREEN_STATE::TRANSITION_IN && _state != SCREEN_STATE::TRANSITION_OUT) return;
    _transitionTimer -= dt;
    if (_transitionTimer > 0) return;
    if (_state == SCREEN_STATE::TRANSITION_IN) _onOpenComplete();
    else _onCloseComplete();
}

void ScreenBase::_onOpenComplete() { _setState(SCREEN_STATE::IDLE); }

void ScreenBase::_onCloseComplete() { _setState(SCREEN_STATE::CLOSED); }

int ScreenBase::_sortOnY(const engine::SceneObject& a, const engine::SceneObject& b) {
    const float ya = a.transform().position().y, yb = b.transform().position().y;
    if (ya > yb) return -1;
    if (ya < yb) return 1;
    return 0;
}

engine::SceneObject* ScreenBase::_findChild(std::string_view pName) const {
    engine::SceneObject* found = findBelow(sceneObject(), pName);
    if (!found)
        engine::Log::info("Screen " + (screen.empty() ? sceneObject().name() : screen) + " has no object named " +
                          std::string(pName));
    return found;
}

void ScreenBase::onStart() {
    engine::SceneObject* parent = sceneObject().parent();
    // The canvas size is read before _init so that overrides can lay out with it; without a parent
    // UiRect it stays 0 by 0.
    if (engine::UiRect* area = parent ? parent->getComponent<engine::UiRect>() : nullptr) {
        _canvasWidth = area->size().x;
        _canvasHeight = area->size().y;
    }
    _init();
}

void ScreenBase::update() {
    // After a long stall, tweens and transition move on by at most MAX_STEP instead of jumping to
    // their end.
    const float dt = std::min(engine::Time::unscaledDeltaTime(), MAX_STEP);
    if (_tweener) _tweener->update(dt);
    _update(dt);
}

void ScreenBase::onDestroy() {
    _dispose();
    ScreenManager::_forget(this);
}
