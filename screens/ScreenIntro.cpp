/*
 * Decides from two saved flags whether to show the agreement, show the declined panel or leave at
 * once through INTRO_CLOSE. Button names from the template reach the public handlers through
 * _runOperation; accepting and declining save the answer before they dispatch the flow event or
 * switch panels with _setState. _fitAgreement sets the font size and height of the text on opening
 * and on a resolution change, and _updateScroll reads the resulting sizes to limit dragging. The
 * resolution subscription made in _init is undone in _dispose.
 */
#include "screens/ScreenIntro.h"

#include <algorithm>

#include "app/ConstantsEvent.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "photos/PlayerData.h"
#include "screens/PrivacyPolicy.h"
#include "services/Services.h"
#include "services/device/Analytics.h"

ENGINE_COMPONENT(ScreenIntro);

namespace {

// Accepts null, so a template without one of the trays still runs.
void show(engine::SceneObject* pTray, bool pShown) {
    if (pTray) pTray->setActive(pShown);
}

}  // namespace

void ScreenIntro::_init() {
    ScreenBase::_init();
    _trayEULA = _findChild("TrayEULA");
    _trayIntro = _findChild("TrayIntro");
    _trayDeclined = _findChild("TrayDeclined");
    if (engine::SceneObject* container = _findChild("Container")) {
        _scrollContainer = container->getComponent<engine::UiRect>();
        _fitAgreement();
    }
    if (_trayIntro)
        if (engine::SceneObject* text = _trayIntro->findPath("IntroText"))
            introText = text->getComponent<engine::Image>();
    // All trays start hidden, whatever the template has active, so that _setState only has to show
    // the one it needs.
    show(_trayEULA, false);
    show(_trayIntro, false);
    show(_trayDeclined, false);

    engine::Screen::orientation(engine::ScreenOrientation::Portrait);

    // The declined flag is tested first, so it wins if both flags are set: declineAgreement leaves
    // the accepted flag as it is, while acceptAgreement clears the declined one.
    if (PlayerData::flagDeclinedEULA) _setState(INTRO_STATE::DECLINED);
    else if (PlayerData::flagAcceptedEULA) ConstantsEvent::dispatchFlow(FLOW_EVENT::INTRO_CLOSE);
    else _setState(INTRO_STATE::EULA);

    ConstantsEvent::eventResolutionChanged.subscribe(this, &ScreenIntro::_onRotate);
}

void ScreenIntro::_fitAgreement() {
    auto* text =
        _scrollContainer ? _scrollContainer->sceneObject().getComponentInChildren<engine::TextLabel>() : nullptr;
    if (!text) return;
    // Zero means the template's size has not been read yet. Each fitting restarts from that size,
    // so text shrunk for a low box can grow again when the box becomes taller.
    if (_agreementFontSize == 0) _agreementFontSize = text->fontSize();
    text->fontSize(_agreementFontSize);
    // The whole agreement in view where it can be read that way (a short or landscape screen
    // takes a smaller size); below that size it scrolls instead.
    engine::UiRect* box = _scrollContainer->parentRect();
    if (box)
        while (text->fontSize() > MIN_AGREEMENT_FONT_SIZE && text->preferredHeight() > box->size().y)
            text->fontSize(text->fontSize() - 1);
    // The scrolling area is as tall as the text laid out at its width; a text scrolled further
    // than its new height allows comes back to its end.
    _scrollContainer->setSizeWithCurrentAnchors(engine::RectAxis::Vertical, text->preferredHeight());
    if (box) {
        glm::vec2 position = _scrollContainer->anchoredPosition();
        // With a text 900 high in a box of 600 the range is 0 to 300, so an offset of 400 becomes
        // 300; a text that fits goes back to 0.
        position.y = std::clamp(position.y, 0.0f, std::max(0.0f, _scrollContainer->size().y - box->size().y));
        _scrollContainer->anchoredPosition(position);
    }
}

void ScreenIntro::_setState(INTRO_STATE pState) {
    _introState = pState;
    switch (pState) {
        case INTRO_STATE::EULA:
            show(_trayEULA, true);
            show(_trayDeclined, false);
            break;
        case INTRO_STATE::INTRO:
        case INTRO_STATE::TIMEOUT:
            show(_trayEULA, false);
            show(_trayIntro, true);
            if (introText) introText->setNativeSize();
            break;
        case INTRO_STATE::DECLINED:
            show(_trayEULA, false);
            show(_trayDeclined, true);
            break;
    }
}

void ScreenIntro::_onRotate(glm::vec2) {
    // The text was fitted to the screen as it opened, which may have been sideways until the
    // portrait lock turned it.
    if (_scrollContainer) _fitAgreement();
}

void ScreenIntro::_update(float dt) {
    ScreenBase::_update(dt);
    _updateScroll();
}

void ScreenIntro::_updateScroll() {
    // A hidden agreement drops the drag, so no finger is still held when the panel comes back.
    if (!_scrollContainer || !_trayEULA || !_trayEULA->activeInHierarchy()) {
        _scrollFinger = -1;
        return;
    }
    engine::UiRect* box = _scrollContainer->parentRect();
    engine::Canvas* canvas = _scrollContainer->canvas();
    if (!box || !canvas) return;
    for (const engine::Touch& touch : engine::Input::touches()) {
        // The first finger to go down inside the box owns the drag until it lifts; others are
        // ignored meanwhile.
        if (touch.phase == engine::TouchPhase::Began && _scrollFinger < 0 && box->containsScreenPoint(touch.position))
            _scrollFinger = touch.fingerId;
        if (touch.fingerId != _scrollFinger) continue;
        if (touch.phase == engine::TouchPhase::Moved) {
            // The text follows the finger; it can move up by as much as it is taller than its box.
            const float overflow = std::max(0.0f, _scrollContainer->size().y - box->size().y);
            glm::vec2 position = _scrollContainer->anchoredPosition();
            // Touch movement is in screen pixels and the position in canvas units: 30 pixels at a
            // scale factor of 2 move the text by 15.
            position.y = std::clamp(position.y + touch.deltaPosition.y / canvas->scaleFactor(), 0.0f, overflow);
            _scrollContainer->anchoredPosition(position);
        }
        if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) _scrollFinger = -1;
    }
    // Covers a finger that disappears without an Ended or Canceled touch, which would otherwise
    // block every later drag.
    if (_scrollFinger >= 0 && !engine::Input::touchByFinger(_scrollFinger)) _scrollFinger = -1;
}

void ScreenIntro::_dispose() { ConstantsEvent::eventResolutionChanged.unsubscribe(this, &ScreenIntro::_onRotate); }

void ScreenIntro::acceptAgreement() {
    PlayerData::flagDeclinedEULA = false;
    PlayerData::flagAcceptedEULA = true;
    PlayerData::Save();
    services::Services::analytics().logEvent("eula_accepted");
    ConstantsEvent::dispatchFlow(FLOW_EVENT::INTRO_CLOSE);
}

void ScreenIntro::declineAgreement() {
    PlayerData::flagDeclinedEULA = true;
    PlayerData::Save();
    services::Services::analytics().logEvent("eula_declined");
    _setState(INTRO_STATE::DECLINED);
}

void ScreenIntro::goBackToAgreement() { _setState(INTRO_STATE::EULA); }

void ScreenIntro::continueToWorld() { ConstantsEvent::dispatchFlow(FLOW_EVENT::INTRO_CLOSE); }

void ScreenIntro::openPrivacyPolicy() { PrivacyPolicy::open(); }

void ScreenIntro::closeApp() { engine::Application::quit(); }

bool ScreenIntro::_runOperation(std::string_view pOperation) {
    static const ScreenOperations<ScreenIntro> operations{
        {"acceptAgreement", &ScreenIntro::acceptAgreement},     {"declineAgreement", &ScreenIntro::declineAgreement},
        {"goBackToAgreement", &ScreenIntro::goBackToAgreement}, {"continueToWorld", &ScreenIntro::continueToWorld},
        {"openPrivacyPolicy", &ScreenIntro::openPrivacyPolicy}, {"closeApp", &ScreenIntro::closeApp},
    };
    // Names that are not in the table fall through to the base.
    return operations.run(*this, pOperation) || ScreenBase::_runOperation(pOperation);
}
