#pragma once
// The pause menu: "button_exit" and "button_play", play selected. Closing the menu confirms the
// selected button: exit leaves the world for the splash screen, play resumes. Tapping a button
// selects it and closes the menu.
#include "screens/ScreenHorizontalMenuBase.h"

class ScreenPause : public ScreenHorizontalMenuBase {
public:
    void onExitClick();
    void onPlayClick();

protected:
    void _buildButtons() override;
    void _onButtonSelect(engine::SceneObject* pButton) override;
    bool _runOperation(std::string_view pOperation) override;

private:
    void _selectAndClose(std::string_view pName);
};
