#include "host/web/HudNotice.h"

#include <memory>

#include "app/ConstantsEvent.h"
#include "engine/core/FrameLoop.h"
#include "hud/ScreenGameplay.h"
#include "screens/ScreenManager.h"

namespace host {
namespace {

// The HUD listens for notices from its start, a frame or so after it is on top.
constexpr int FRAMES_ON_TOP_FIRST = 10;

}  // namespace

void noticeOnTheHud(const Manifest::Data::SpriteIndex& notice, std::function<bool()> holds) {
    struct Watch {
        const Manifest::Data::SpriteIndex* notice;
        std::function<bool()> holds;
        int framesOnTop = 0;
    };
    auto watch = std::make_shared<Watch>(Watch{&notice, std::move(holds)});
    engine::FrameLoop::addSystem(engine::FrameStage::AfterUpdate, [watch] {
        if (!watch->holds) return;
        if (!dynamic_cast<ScreenGameplay*>(ScreenManager::currentScreen())) {
            watch->framesOnTop = 0;
            return;
        }
        if (++watch->framesOnTop != FRAMES_ON_TOP_FIRST) return;
        if (!watch->holds()) {
            watch->holds = nullptr;  // over for good: nothing to say any more
            return;
        }
        ConstantsEvent::dispatchHUDMessage(*watch->notice);
    });
}

}  // namespace host
