#pragma once
// The app's static event bus. Every message between the controller, the screens, the AR world,
// the photo library and the location service that is not a direct call goes through one of these
// events. A raise calls every subscriber at once, on the caller's thread (the main thread), before
// it returns; there are no queues and no priorities.
//
//   ConstantsEvent::eventChangeMode.subscribe(this, &World::_onChangeMode);    // when built
//   ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);                        // from the HUD
//   ConstantsEvent::eventChangeMode.unsubscribe(this, &World::_onChangeMode);  // on dispose
//
// Subscribing and unsubscribing are lock-free and safe from any thread (engine::Multicast).
// The events live for the whole process and are never torn down, so a subscriber that
// unsubscribes from a destructor at exit is always safe.
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "app/Enumerations.h"
#include "engine/core/Multicast.h"
#include "engine/core/ProcessLifetime.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "qz/utils/SpriteIndex.h"

class ConstantsEvent {
    template <class... A> using Event = engine::Multicast<A...>;
    template <class... A> using Slot = engine::ProcessLifetime<engine::Multicast<A...>>;
    using TextureRef = const std::shared_ptr<engine::Texture>&;

    static inline constinit Slot<bool> _applicationFocus{};
    static inline constinit Slot<FLOW_EVENT> _flow{};
    static inline constinit Slot<const std::string&> _updateDisplay{};
    static inline constinit Slot<TextureRef, bool> _capturePreview{};
    static inline constinit Slot<HUD_STATE> _changeMode{};
    static inline constinit Slot<bool> _hideCapture{};
    static inline constinit Slot<const std::string&> _deletePhoto{};
    static inline constinit Slot<bool> _arVisible{};
    static inline constinit Slot<> _captureSaved{};
    static inline constinit Slot<> _jumpToMap{};
    static inline constinit Slot<SWIPE> _swipe{};
    static inline constinit Slot<const std::string&> _starChange{};
    static inline constinit Slot<const Manifest::Data::SpriteIndex&> _hudMessage{};
    static inline constinit Slot<> _reorient{};
    static inline constinit Slot<> _reorientPosition{};
    static inline constinit Slot<> _locationUpdate{};
    static inline constinit Slot<> _gpsAvailabilityUpdate{};
    static inline constinit Slot<glm::vec2> _resolutionChanged{};
    static inline constinit Slot<engine::DeviceOrientation> _orientationChanged{};
    static inline constinit Slot<> _arTutorial{};
    static inline constinit Slot<> _openExternal{};
    static inline constinit Slot<const std::string&> _externalFileLoaded{};
    static inline constinit Slot<TextureRef, float> _externalPictureLocked{};
    static inline constinit Slot<> _saveExternal{};

public:
    ConstantsEvent() = delete;

    // Handler signatures are the payloads below, e.g. void _onCapturePreview(const
    // std::shared_ptr<engine::Texture>&, bool) or void _onDeletePhoto(const std::string&).
    static constinit inline Event<bool>& eventApplicationFocus = _applicationFocus.value;
    static constinit inline Event<FLOW_EVENT>& eventFlow = _flow.value;
    // The payload is a blackboard key.
    static constinit inline Event<const std::string&>& eventUpdateDisplay = _updateDisplay.value;
    static constinit inline Event<TextureRef, bool>& eventCapturePreview = _capturePreview.value;
    static constinit inline Event<HUD_STATE>& eventChangeMode = _changeMode.value;
    static constinit inline Event<bool>& eventHideCapture = _hideCapture.value;
    // The payload is the photo's uid.
    static constinit inline Event<const std::string&>& eventDeletePhoto = _deletePhoto.value;
    static constinit inline Event<bool>& eventARVisible = _arVisible.value;
    static constinit inline Event<>& eventCaptureSaved = _captureSaved.value;
    static constinit inline Event<>& eventJumpToMap = _jumpToMap.value;
    static constinit inline Event<SWIPE>& eventSwipe = _swipe.value;
    // The payload is the photo's uid.
    static constinit inline Event<const std::string&>& eventStarChange = _starChange.value;
    static constinit inline Event<const Manifest::Data::SpriteIndex&>& eventHUDMessage = _hudMessage.value;
    static constinit inline Event<>& eventReorient = _reorient.value;
    static constinit inline Event<>& eventReorientPosition = _reorientPosition.value;
    static constinit inline Event<>& eventLocationUpdate = _locationUpdate.value;
    static constinit inline Event<>& eventGPSAvailabilityUpdate = _gpsAvailabilityUpdate.value;
    // Screen width and height in pixels.
    static constinit inline Event<glm::vec2>& eventResolutionChanged = _resolutionChanged.value;
    static constinit inline Event<engine::DeviceOrientation>& eventOrientationChanged = _orientationChanged.value;
    static constinit inline Event<>& eventARTutorial = _arTutorial.value;
    static constinit inline Event<>& eventOpenExternal = _openExternal.value;
    static constinit inline Event<const std::string&>& eventExternalFileLoaded = _externalFileLoaded.value;
    static constinit inline Event<TextureRef, float>& eventExternalPictureLocked = _externalPictureLocked.value;
    static constinit inline Event<>& eventSaveExternal = _saveExternal.value;

    static void dispatchApplicationFocus(bool pFocus) { eventApplicationFocus.raise(pFocus); }
    static void dispatchFlow(FLOW_EVENT pFlow) { eventFlow.raise(pFlow); }
    static void dispatchUpdateDisplay(const std::string& pCloud) { eventUpdateDisplay.raise(pCloud); }
    static void dispatchCapturePreview(TextureRef pTexture, bool pFrontFacing) {
        eventCapturePreview.raise(pTexture, pFrontFacing);
    }
    static void dispatchChangeMode(HUD_STATE state) { eventChangeMode.raise(state); }
    static void dispatchHideCapture(bool pAnimate) { eventHideCapture.raise(pAnimate); }
    static void dispatchDeletePhoto(const std::string& uid) { eventDeletePhoto.raise(uid); }
    static void dispatchARVisible(bool visible) { eventARVisible.raise(visible); }
    static void dispatchCaptureSaved() { eventCaptureSaved.raise(); }
    static void dispatchJumpToMap() { eventJumpToMap.raise(); }
    static void dispatchSwipe(SWIPE s) { eventSwipe.raise(s); }
    static void dispatchStarChange(const std::string& id) { eventStarChange.raise(id); }
    static void dispatchHUDMessage(const Manifest::Data::SpriteIndex& msg) { eventHUDMessage.raise(msg); }
    static void dispatchReorient() { eventReorient.raise(); }
    static void dispatchReorientPosition() { eventReorientPosition.raise(); }
    static void dispatchLocationUpdate() { eventLocationUpdate.raise(); }
    static void dispatchGPSAvailabilityUpdate() { eventGPSAvailabilityUpdate.raise(); }
    static void dispatchResolutionChange(glm::vec2 pRes) { eventResolutionChanged.raise(pRes); }
    static void dispatchOrientationChange(engine::DeviceOrientation pOrient) { eventOrientationChanged.raise(pOrient); }
    static void dispatchARTutorial() { eventARTutorial.raise(); }
    static void dispatchOpenExternal() { eventOpenExternal.raise(); }
    static void dispatchExternalFileLoaded(const std::string& path) { eventExternalFileLoaded.raise(path); }
    static void dispatchExternalPictureLocked(TextureRef tex, float pScale) {
        eventExternalPictureLocked.raise(tex, pScale);
    }
    static void dispatchSaveExternal() { eventSaveExternal.raise(); }
};
