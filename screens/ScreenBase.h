#pragma once
// The component every screen template carries. A screen has its own tween runner and a timed
// open/close transition, both advanced with the unscaled frame time (clamped to 0.1 s), so screens
// keep animating while the app is paused. Concrete screens fill in the overridable steps:
//   _init      when the screen first becomes active (call the base first)
//   _update    every frame, after the tween runner
//   _dispose   when its scene object is destroyed (unsubscribe from the bus here)
//   _onOpenComplete / _onCloseComplete   at the end of a transition
// Buttons of the template name public operations ("onClick": "startClick"); each screen class
// resolves them through its own table (see ScreenOperations below).
//
// Reaching CLOSED does not remove a screen; only the screen manager does.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Enumerations.h"
#include "engine/core/Component.h"
#include "engine/ui/ClickHandler.h"
#include "qz/tween/Tweener.h"

namespace engine {
class SceneObject;
}

class ScreenBase : public engine::Component, public engine::ClickHandler {
public:
    ScreenBase();
    ~ScreenBase() override;

    // The path the screen was built from: its identity in the screen manager.
    std::string screen;

    SCREEN_STATE state() const { return _state; }

    virtual void open();
    // Starts the closing transition; only while idle.
    virtual void close();

    bool handleClick(const std::string& operation, engine::Button& button) override;

    // Longest step a screen takes in one frame, seconds.
    static constexpr float MAX_STEP = 0.1f;
    static constexpr float TRANSITION_TIME = 0.1f;

protected:
    virtual void _init();
    virtual void _dispose();
    virtual void _setState(SCREEN_STATE pState);
    virtual void _update(float dt);
    virtual void _onOpenComplete();
    virtual void _onCloseComplete();
    // The button operations of this screen class; false for a name it does not know.
    virtual bool _runOperation(std::string_view pOperation);

    // Orders two buttons top to bottom by the world height of their positions: -1 when a is
    // higher, 1 when lower, 0 when level.
    static int _sortOnY(const engine::SceneObject& a, const engine::SceneObject& b);

    // The first object named pName below the screen, depth first, inactive ones included; none
    // (with a log line naming the screen) when the template has no such object.
    engine::SceneObject* _findChild(std::string_view pName) const;

    SCREEN_STATE _state = SCREEN_STATE::CLOSED;
    float _transitionTimer = TRANSITION_TIME;
    float _transitionOpenTime = TRANSITION_TIME;
    float _transitionCloseTime = TRANSITION_TIME;
    std::unique_ptr<QZ::Tween::Tweener> _tweener;
    float _canvasWidth = 0;
    float _canvasHeight = 0;

    void onStart() override;
    void update() override;
    void onDestroy() override;
};

// A screen class's table of button operations: name → public member function.
//   static const ScreenOperations<ScreenIntro> operations{{"acceptAgreement", &ScreenIntro::acceptAgreement}};
//   return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
template <class T> class ScreenOperations {
public:
    ScreenOperations(std::initializer_list<std::pair<std::string_view, void (T::*)()>> pEntries) : _entries(pEntries) {}
    bool run(T& pScreen, std::string_view pOperation) const {
        for (const auto& [name, method] : _entries)
            if (name == pOperation) {
                (pScreen.*method)();
                return true;
            }
        return false;
    }

private:
    std::vector<std::pair<std::string_view, void (T::*)()>> _entries;
};
