/*
 * Keeps one selected index over a row of buttons and mirrors it in which button shows its
 * "selected" child. Moves and rebuilds both end in _updateSelection, the step that brings the
 * index into range, and the completed close passes the selected button to _onButtonSelect. A
 * subclass that fills _buttons therefore has to call _updateSelection afterwards.
 */
#include "screens/ScreenHorizontalMenuBase.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

void ScreenHorizontalMenuBase::_init() {
    ScreenBase::_init();
    _loopSides = false;
    _centerSelected = false;
    _selectionIndex = 0;
    _buildButtons();
}

void ScreenHorizontalMenuBase::_buildButtons() {
    _buttons.clear();
    _loopSides = false;
    _selectionIndex = 0;
    _updateSelection();
}

void ScreenHorizontalMenuBase::_moveSelection(int pDir) {
    const int count = static_cast<int>(_buttons.size());
    _selectionIndex += pDir;
    if (_loopSides) {
        // Past either end the selection lands on the opposite end whatever the step's size: with 3
        // buttons, index 1 moved by 4 gives 5, hence 0.
        if (_selectionIndex < 0) _selectionIndex = count - 1;
        if (_selectionIndex >= count) _selectionIndex = 0;
    } else {
        _selectionIndex = std::clamp(_selectionIndex, 0, std::max(count - 1, 0));
    }
    _playSoundMove();
    _updateSelection();
}

void ScreenHorizontalMenuBase::_playSoundMove() {}

void ScreenHorizontalMenuBase::_playSounClick() {}

void ScreenHorizontalMenuBase::_updateSelection() {
    const int count = static_cast<int>(_buttons.size());
    _selectionIndex = count == 0 ? -1 : std::clamp(_selectionIndex, 0, count - 1);
    for (int i = 0; i < count; ++i)
        if (engine::SceneObject* selected = _buttons[i]->findPath("selected"))
            selected->setActive(i == _selectionIndex);
}

void ScreenHorizontalMenuBase::close() { ScreenBase::close(); }

void ScreenHorizontalMenuBase::_onCloseComplete() {
    _setState(SCREEN_STATE::CLOSED);
    // An empty menu has index -1 and closes without confirming a button.
    if (_selectionIndex >= 0 && _selectionIndex < static_cast<int>(_buttons.size()))
        _onButtonSelect(_buttons[_selectionIndex]);
}

void ScreenHorizontalMenuBase::_onButtonSelect(engine::SceneObject*) { _playSounClick(); }

void ScreenHorizontalMenuBase::_dispose() { _buttons.clear(); }

void ScreenHorizontalMenuBase::_update(float dt) { ScreenBase::_update(dt); }
