#include "screens/ScreenSplash.h"

#include "app/ConstantsEvent.h"
#include "engine/core/Templates.h"

ENGINE_COMPONENT(ScreenSplash);

void ScreenSplash::startClick() { ConstantsEvent::dispatchFlow(FLOW_EVENT::SPLASH_PLAY); }

void ScreenSplash::_onCloseComplete() {
    // The screen stays in its closing transition, which would end again in every frame until the
    // controller removes it: ask once.
    if (_playRequested) return;
    _playRequested = true;
    ConstantsEvent::dispatchFlow(FLOW_EVENT::SPLASH_PLAY);
}

bool ScreenSplash::_runOperation(std::string_view pOperation) {
    static const ScreenOperations<ScreenSplash> operations{{"startClick", &ScreenSplash::startClick}};
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
