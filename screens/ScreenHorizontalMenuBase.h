#pragma once
// A screen with a row of selectable buttons. The button whose child "selected" is shown is the
// selected one; closing the menu confirms it (when the closing transition completes).
// Concrete menus fill _buttons from named children in _buildButtons.
#include <vector>

#include "screens/ScreenBase.h"

class ScreenHorizontalMenuBase : public ScreenBase {
public:
    void close() override;

    int selectionIndex() const { return _selectionIndex; }
    const std::vector<engine::SceneObject*>& buttons() const { return _buttons; }

protected:
    void _init() override;
    void _dispose() override;
    void _update(float dt) override;
    void _onCloseComplete() override;

    virtual void _buildButtons();
    // Moves the selection by pDir: clamped at the ends, or with _loopSides a jump to the far end.
    virtual void _moveSelection(int pDir);
    virtual void _playSoundMove();
    virtual void _playSounClick();
    // Clamps the index (−1 for an empty menu) and shows the "selected" child of the selected
    // button only.
    virtual void _updateSelection();
    virtual void _onButtonSelect(engine::SceneObject* pButton);

    std::vector<engine::SceneObject*> _buttons;
    int _selectionIndex = 0;
    bool _loopSides = false;
    bool _centerSelected = false;
};
