/*
 * Supplies test screens that record their lifecycle in one shared journal, and the JSON templates
 * that build them. A test calls writeTemplates with a temporary folder, makes a canvas, and then
 * opens screens by paths such as "Screens/Probe". The component type named in each template
 * decides which probe class is created, and the probe's overridden hooks add entries to the
 * journal as frames run. The journal outlives the screens, so it must be cleared before each test
 * that reads it.
 */
#pragma once
// Screens made for these tests, with templates written into a resources folder of the test's
// own: a screen that keeps a journal of its steps, a menu of three buttons, and a template
// without a screen component.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/storage/DataFolders.h"
#include "engine/ui/Canvas.h"
#include "screens/ScreenHorizontalMenuBase.h"
#include "support/TempDir.h"

namespace screens_testing {

// The inline variable is one vector for the whole program, even when several source files include
// this header.
inline std::vector<std::string> journal;

class ProbeScreen : public ScreenBase {
public:
    // Read once, in _init, so a test must change it after opening the screen and before the first
    // frame.
    float openTime = TRANSITION_TIME;
    float canvasWidth() const { return _canvasWidth; }
    float canvasHeight() const { return _canvasHeight; }
    QZ::Tween::Tweener* tweener() const { return _tweener.get(); }

protected:
    // The chosen open time is stored before the transition state is entered, and the journal entry
    // comes last, after the base set-up.
    void _init() override {
        ScreenBase::_init();
        _transitionOpenTime = openTime;
        _setState(SCREEN_STATE::TRANSITION_IN);
        journal.push_back(sceneObject().name() + ".init");
    }
    void _dispose() override { journal.push_back(sceneObject().name() + ".dispose"); }
    void _onOpenComplete() override {
        ScreenBase::_onOpenComplete();
        journal.push_back(sceneObject().name() + ".opened");
    }
    void _onCloseComplete() override {
        ScreenBase::_onCloseComplete();
        journal.push_back(sceneObject().name() + ".closed");
    }
};

class ProbeMenu : public ScreenHorizontalMenuBase {
public:
    void loopSides(bool pLoop) { _loopSides = pLoop; }
    void move(int pDir) { _moveSelection(pDir); }
    // Stores the index without clamping it here, unlike move, which goes through the base class's
    // _moveSelection.
    void select(int pIndex) {
        _selectionIndex = pIndex;
        _updateSelection();
    }
    static int sortOnY(const engine::SceneObject& a, const engine::SceneObject& b) { return _sortOnY(a, b); }

protected:
    // Collects the children in the order a, b, c, so they get indexes 0, 1 and 2. A name that
    // isn't found is skipped, which lets EmptyMenu use the same class with no buttons.
    void _buildButtons() override {
        ScreenHorizontalMenuBase::_buildButtons();
        for (const char* name : {"a", "b", "c"})
            if (engine::SceneObject* button = _findChild(name)) _buttons.push_back(button);
        _updateSelection();
    }
    void _onButtonSelect(engine::SceneObject* pButton) override {
        ScreenHorizontalMenuBase::_onButtonSelect(pButton);
        journal.push_back("confirmed " + pButton->name());
    }
};

// Anchors from 0 to 1 with no size difference make the rect as large as its parent.
inline nlohmann::json fullScreenRect() {
    return {{"type", "UiRect"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
}

inline nlohmann::json screenTemplate(const std::string& name, const std::string& component,
                                     nlohmann::json children = nlohmann::json::array()) {
    // nlohmann::json turns a brace list into an object when every entry is a pair that starts with
    // a string, and otherwise into an array. The extra braces around the component keep it an
    // object inside an array.
    return {
        {"name", name}, {"components", {fullScreenRect(), {{"type", component}}}}, {"children", std::move(children)}};
}

inline nlohmann::json menuButton(const std::string& name) {
    return {{"name", name},
            {"components", {{{"type", "UiRect"}}, {{"type", "Image"}}}},
            {"children", {{{"name", "selected"}, {"components", {{{"type", "UiRect"}}}}}}}};
}

// Writes the test templates and makes their folder the built-in resources.
inline void writeTemplates(const testing_support::TempDir& dir) {
    // These three share one component and differ in name, which is how journal entries tell them
    // apart.
    dir.write("res/Screens/Probe.json", screenTemplate("Probe", "ProbeScreen").dump());
    dir.write("res/Screens/Other.json", screenTemplate("Other", "ProbeScreen").dump());
    dir.write("res/Screens/Third.json", screenTemplate("Third", "ProbeScreen").dump());
    // One button names an operation that closes the screen, the other an operation that nothing
    // handles.
    dir.write(
        "res/Screens/Closer.json",
        screenTemplate(
            "Closer", "ProbeScreen",
            {{{"name", "CloseButton"},
              {"components", {{{"type", "UiRect"}}, {{"type", "Image"}}, {{"type", "Button"}, {"onClick", "close"}}}}},
             {{"name", "OddButton"},
              {"components",
               {{{"type", "UiRect"}}, {{"type", "Image"}}, {{"type", "Button"}, {"onClick", "noSuchThing"}}}}}})
            .dump());
    dir.write("res/Screens/Menu.json",
              screenTemplate("Menu", "ProbeMenu", {menuButton("a"), menuButton("b"), menuButton("c")}).dump());
    dir.write("res/Screens/EmptyMenu.json", screenTemplate("EmptyMenu", "ProbeMenu").dump());
    dir.write("res/Screens/NoScreen.json",
              nlohmann::json{{"name", "NoScreen"}, {"components", {fullScreenRect()}}}.dump());
    engine::DataFolders::shipped(dir.file("res"));
}

inline engine::Canvas* makeCanvas() {
    auto* canvas = engine::SceneObject::create("Main Canvas")->addComponent<engine::Canvas>();
    return canvas;
}

}  // namespace screens_testing
