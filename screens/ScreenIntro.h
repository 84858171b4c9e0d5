#pragma once
// The first-run intro: asks once for acceptance of the licence agreement before the AR world can
// be used. Three panels, one shown at a time: the agreement ("TrayEULA", its text in the
// scrolling "Container"), the intro ("TrayIntro") and the declined panel ("TrayDeclined").
// Acceptance and decline are kept in the saved state: an accepted agreement skips this screen on
// later runs, a declined one opens it on the declined panel until the user goes back and accepts.
// The screen locks itself to portrait; a phone held sideways turns to it a moment after the screen
// opens, and the agreement is fitted again to the turned screen.
#include <glm/vec2.hpp>

#include "screens/ScreenBase.h"

namespace engine {
class Image;
class UiRect;
}  // namespace engine

class ScreenIntro : public ScreenBase {
public:
    // The agreement text is never made smaller than this to fit its box; it scrolls instead.
    static constexpr int MIN_AGREEMENT_FONT_SIZE = 18;

    engine::Image* introText = nullptr;

    INTRO_STATE introState() const { return _introState; }

    // Button operations of the template.
    void acceptAgreement();
    void declineAgreement();
    void goBackToAgreement();
    void continueToWorld();
    void openPrivacyPolicy();
    void closeApp();

protected:
    using ScreenBase::_setState;
    void _init() override;
    void _update(float dt) override;
    void _dispose() override;
    bool _runOperation(std::string_view pOperation) override;
    void _setState(INTRO_STATE pState);

private:
    void _onRotate(glm::vec2 pRes);
    void _fitAgreement();
    // Drags the agreement text up and down within its box, never past either end.
    void _updateScroll();

    engine::SceneObject* _trayEULA = nullptr;
    engine::SceneObject* _trayIntro = nullptr;
    engine::SceneObject* _trayDeclined = nullptr;
    engine::UiRect* _scrollContainer = nullptr;
    int _agreementFontSize = 0;  // the template's, where each fitting starts
    INTRO_STATE _introState = INTRO_STATE::EULA;
    int _scrollFinger = -1;
};
