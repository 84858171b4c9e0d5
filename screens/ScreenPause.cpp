/*
 * Finds the two buttons by name and turns the confirmed one into a flow event. A tap sets the
 * selection and closes the menu; the event is sent when the base's _onCloseComplete calls
 * _onButtonSelect with the selected button. Closing without a tap therefore confirms whatever is
 * selected.
 */
#include "screens/ScreenPause.h"

#include "app/ConstantsEvent.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"

ENGINE_COMPONENT(ScreenPause);

namespace {
constexpr std::string_view EXIT = "button_exit";
constexpr std::string_view PLAY = "button_play";
}  // namespace

void ScreenPause::_buildButtons() {
    _buttons.clear();
    for (std::string_view name : {EXIT, PLAY})
        if (engine::SceneObject* button = _findChild(name)) _buttons.push_back(button);
    _loopSides = false;
    _centerSelected = true;
    // Index 1 is play when both buttons are found; with one button _updateSelection clamps it to
    // 0.
    _selectionIndex = 1;
    _updateSelection();
}

void ScreenPause::_onButtonSelect(engine::SceneObject* pButton) {
    ScreenHorizontalMenuBase::_onButtonSelect(pButton);
    ConstantsEvent::dispatchFlow(pButton->name() == EXIT ? FLOW_EVENT::PAUSE_EXIT_GAME : FLOW_EVENT::PAUSE_RESUME_GAME);
}

void ScreenPause::onExitClick() { _selectAndClose(EXIT); }

void ScreenPause::onPlayClick() { _selectAndClose(PLAY); }

void ScreenPause::_selectAndClose(std::string_view pName) {
    // An absent name leaves the selection unchanged, and the menu still closes.
    for (size_t i = 0; i < _buttons.size(); ++i)
        if (_buttons[i]->name() == pName) _selectionIndex = static_cast<int>(i);
    _updateSelection();
    close();
}

bool ScreenPause::_runOperation(std::string_view pOperation) {
    static const ScreenOperations<ScreenPause> operations{{"onExitClick", &ScreenPause::onExitClick},
                                                          {"onPlayClick", &ScreenPause::onPlayClick}};
    return operations.run(*this, pOperation) || ScreenHorizontalMenuBase::_runOperation(pOperation);
}
