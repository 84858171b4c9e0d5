#pragma once
// One framed photo hanging in the AR scene: a thin two-sided quad showing the photo, fitted to
// its aspect, with a four-line frame (the outline) that marks the selected photo. Built from the
// template "Prefabs/PhotoObject" (children "FrontFace", "BackFace", "Outline" with four lines).
// The element animates its size factor and opacity on its own tween runner, advanced with the
// unscaled frame time so it runs as the world does.
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "photos/PhotoManager.h"
#include "qz/tween/TweenTarget.h"
#include "qz/tween/Tweener.h"

namespace engine {
class MeshRenderer;
class Texture;
class Transform;
}  // namespace engine
namespace QZ::Tween {
class SceneObjectTween;
}

class PhotoElement : public engine::Component, public QZ::Tween::TweenTarget {
public:
    // The photo's uid; empty for the capture preview.
    std::string uid;

    // Shows a photo: a plain texture, or a render target (the capture preview), whose live
    // colour texture is shown and whose pixels are read back once for the marked copy.
    void setPhoto(const PhotoSource& tex, const std::string& puid, bool outline, float pScale);
    // setPhoto for a saved photo that may not be loaded yet: its cached picture at once, or a
    // stand-in of its shape while the file is decoded in the background, swapped for the picture
    // on the first frame after it is in. The frame has its size and place from the start.
    void setPhotoWhenLoaded(const std::string& puid, float pScale);
    // False while a stand-in shows.
    bool pictureLoaded() const { return !_pictureComing; }
    // true: both faces show the copy with white corner marks (the photo being re-oriented) and
    // the outline is hidden; false: both faces show the photo again.
    void setOutline(bool enable);
    // The selection frame.
    void setStandardOutline(bool enable);
    // Blinks the outline in front of the photo for 0.1 s.
    void flash();
    // Shrinks the photo over 0.2 s (queued behind a step still running), then switches it off.
    void hide();
    // Switches the photo on and grows it to scaleFactorMax over 0.2 s from wherever it stands,
    // replacing a shrink or fade still running or waiting: the last show is never undone by an
    // earlier hide.
    void show();
    void fadeOut();
    void dispose();

    const std::shared_ptr<engine::Texture>& tex() const { return _originalTexture; }
    // The marked copy (for tests and the re-orientation view); nullptr before setPhoto. A photo's
    // copy is made the first time it is asked for: most photos are never re-oriented, and making
    // a screen-sized copy for each would hold up restoring a place full of them.
    const std::shared_ptr<engine::Texture>& altTexture() const;
    float scaleFactor() const { return _scaleFactor; }
    void scaleFactor(float pValue) { _scaleFactor = pValue; }
    float alpha() const { return _alpha; }
    void alpha(float pValue) { _alpha = pValue; }
    float scaleFactorMax = 1.0f;
    const glm::vec3& baseScale() const { return _baseScale; }
    QZ::Tween::Tweener& tween() { return *_tween; }

    // The copy of a photo with the corner marks painted (exposed for tests).
    static std::shared_ptr<engine::Texture> markedCopy(const engine::Texture& photo, engine::TextureFormat format);

    const QZ::Tween::PropertyTable& tweenProperties() const override;

protected:
    void onCreate() override;
    void update() override;

private:
    void _lookUpParts();
    void _scaleOutlineLines();
    void _applyTexture(const std::shared_ptr<engine::Texture>& texture);
    void _placeOutline(bool visible, float z);
    void _fitToPicture(bool logSize);
    // A new picture to show; its marked copy is made when first asked for.
    void _holdTexture(std::shared_ptr<engine::Texture> texture);
    void _takePicture(std::shared_ptr<engine::Texture> picture);

    engine::MeshRenderer* _frontFaceRenderer = nullptr;
    engine::MeshRenderer* _backFaceRenderer = nullptr;
    QZ::Tween::SceneObjectTween* _outline = nullptr;
    std::array<engine::Transform*, 4> _outlineLines{};
    std::unique_ptr<QZ::Tween::Tweener> _tween;
    std::shared_ptr<engine::Texture> _originalTexture;
    mutable std::shared_ptr<engine::Texture> _altTexture;
    mutable bool _altTexturePending = false;
    float _scaleFactor = 1.0f;
    float _alpha = 1.0f;
    glm::vec3 _baseScale{1.0f};
    bool _partsFound = false;
    bool _pictureComing = false;
    bool _showingMarkedCopy = false;
    // Every pixel of the picture is fully opaque: while the element is too, its front face is
    // drawn as an opaque mesh (front to back, hiding what is behind it) instead of blended.
    bool _pictureOpaque = false;
};
