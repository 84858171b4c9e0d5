#include "screens/ScreenSplash.h"

#include "app/ConstantsEvent.h"
#include "engine/core/Templates.h"

ENGINE_COMPONENT(ScreenSplash);

void ScreenSplash::startClick() { ConstantsEvent::dispatchFlow(FLOW_EVENT::SPLASH_PLAY); }

void ScreenSplash::_onCloseComplete() { ConstantsEvent::dispatchFlow(FLOW_EVENT::SPLASH_PLAY); }

bool ScreenSplash::_runOperation(std::string_view pOperation) {
    static const ScreenOperations<ScreenSplash> operations{{"startClick", &ScreenSplash::startClick}};
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
