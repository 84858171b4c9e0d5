#pragma once
// Where the app lands after leaving the AR world. Its play button, or its closing transition,
// asks the controller for a fresh world (SPLASH_PLAY).
#include "screens/ScreenBase.h"

class ScreenSplash : public ScreenBase {
public:
    // The play button.
    void startClick();

protected:
    void _onCloseComplete() override;
    bool _runOperation(std::string_view pOperation) override;

private:
    bool _playRequested = false;
};
