#include "world/PhotoElement.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Templates.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "qz/tween/Ease.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/utils/HelperFunctions.h"

ENGINE_COMPONENT(PhotoElement);

using QZ::Tween::Ease;
using QZ::Tween::Info;
using QZ::Tween::Prop;

namespace {

// The longer side of every photo, in the parent's units, before the size factor.
constexpr float LONG_SIDE = 0.888889f;
// In the parent's units, so the line looks equally thick on photos of any shape.
constexpr float OUTLINE_THICKNESS = 0.025f;
constexpr float MAX_STEP = 0.1f;

}  // namespace

// The names here are the ones hide, show and fadeOut give to Prop, so a rename has to be made in
// both places.
const QZ::Tween::PropertyTable& PhotoElement::tweenProperties() const {
    static const QZ::Tween::PropertyTable table =
        QZ::Tween::PropertyTableBuilder<PhotoElement>()
            .add<&PhotoElement::scaleFactor, &PhotoElement::scaleFactor>("scaleFactor")
            .add<&PhotoElement::alpha, &PhotoElement::alpha>("alpha")
            .build();
    return table;
}

void PhotoElement::onCreate() {
    _lookUpParts();
    _alpha = 1.0f;
}

// Also called by the methods that need the tweener, so they work before onCreate has run. Only the
// first call does anything, and it sets _scaleFactor to 1, so a caller with its own factor must
// assign it afterwards. Parts not found stay null and are checked where they are used.
void PhotoElement::_lookUpParts() {
    if (_partsFound) return;
    _partsFound = true;
    _tween = std::make_unique<QZ::Tween::Tweener>();
    _scaleFactor = 1.0f;
    auto& self = sceneObject();
    // Each element tints its own faces, so the faces get materials of their own.
    auto ownMaterial = [](engine::MeshRenderer* renderer) {
        if (!renderer) return;
        // A copy keeps the template's settings while this element's alpha and texture stay off
        // others that share the material.
        auto material = renderer->material() ? std::make_shared<engine::Material>(*renderer->material())
                                             : std::make_shared<engine::Material>();
        renderer->material(std::move(material));
    };
    if (auto* front = self.findPath("FrontFace")) _frontFaceRenderer = front->getComponent<engine::MeshRenderer>();
    if (auto* back = self.findPath("BackFace")) _backFaceRenderer = back->getComponent<engine::MeshRenderer>();
    ownMaterial(_frontFaceRenderer);
    ownMaterial(_backFaceRenderer);
    if (auto* outline = self.findPath("Outline")) {
        _outline = outline->getComponent<QZ::Tween::SceneObjectTween>();
        if (!_outline) _outline = outline->addComponent<QZ::Tween::SceneObjectTween>();
        auto& children = outline->transform();
        // Filled in order, so a non-null last entry proves all four are there. The order is right,
        // left, top, bottom, as _scaleOutlineLines places them.
        for (size_t i = 0; i < 4 && i < children.childCount(); ++i) _outlineLines[i] = children.child(i);
    }
    if (!_frontFaceRenderer || !_backFaceRenderer || !_outline || !_outlineLines[3])
        engine::Log::info("PhotoElement: the photo template lacks FrontFace, BackFace or the four Outline lines");
}

// Paints an L of white in each corner of a copy, leaving the photo itself untouched. Sizes follow
// the shorter side: a 300 x 200 photo gets arms 66 pixels long and 2 thick. Below 100 pixels the
// thickness rounds to 0 and no marks are drawn.
std::shared_ptr<engine::Texture> PhotoElement::markedCopy(const engine::Texture& photo, engine::TextureFormat format) {
    const int w = photo.width(), h = photo.height();
    auto copy = std::make_shared<engine::Texture>(w, h, format, false);
    copy->pixels() = photo.pixels();
    // Brings the buffer to exactly four bytes a pixel, which paint's offsets count on; bytes added
    // are 255.
    copy->pixels().resize(static_cast<size_t>(w) * h * 4, 255);
    const int m = std::min(w, h);
    const int L = m / 3;
    const int T = m / 100;
    auto& px = copy->pixels();
    auto paint = [&](int x0, int y0, int x1, int y1) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            std::fill_n(px.begin() + (static_cast<size_t>(y) * w + std::max(0, x0)) * 4,
                        static_cast<size_t>(std::max(0, std::min(w, x1) - std::max(0, x0))) * 4, uint8_t{255});
    };
    if (T > 0) {
        paint(0, 0, L, T);  // bottom-left
        paint(0, 0, T, L);
        paint(0, h - T, L, h);  // top-left
        paint(0, h - L, T, h);
        paint(w - L, 0, w, T);  // bottom-right
        paint(w - T, 0, w, L);
        paint(w - L, h - T, w, h);  // top-right
        paint(w - T, h - L, w, h);
    }
    copy->apply();
    return copy;
}

// Takes either a render target or a texture, and resets the selection and the size. The steps
// build on one another: the texture must be held before the fit, and the scale set before the
// outline lines are sized from it.
void PhotoElement::setPhoto(const PhotoSource& tex, const std::string& puid, bool outline, float pScale) {
    uid = puid;
    if (auto* target = std::get_if<std::shared_ptr<engine::RenderTarget>>(&tex)) {
        if (!*target) {
            engine::Log::info("PhotoElement.setPhoto: no photo");
            return;
        }
        _originalTexture = (*target)->colorTexture();
        // Without a check of the target's pixels the picture is treated as see-through, so update
        // draws it blended.
        _pictureOpaque = false;
        // The target is drawn over later: its copy is taken now.
        auto pixels = PhotoManager::_toTexture(**target);
        if (_altTexture) _altTexture->destroy();
        _altTexture = pixels ? markedCopy(*pixels, engine::TextureFormat::ARGB32) : nullptr;
        _altTexturePending = false;
    } else {
        const auto& texture = std::get<std::shared_ptr<engine::Texture>>(tex);
        if (!texture) {
            engine::Log::info("PhotoElement.setPhoto: no photo");
            return;
        }
        _holdTexture(texture);
    }
    // Drops any wait for an earlier picture, so update will not replace this photo with it.
    _pictureComing = false;
    _showingMarkedCopy = false;
    _lookUpParts();
    // Keeps a flash begun on the previous photo from switching off the outline placed next.
    _tween->stopTimer();
    _placeOutline(outline, -0.01f);
    _fitToPicture(true);
    _scaleFactor = pScale;
    // show grows the photo back to this size, whatever a hide has left in _scaleFactor.
    scaleFactorMax = pScale;
    transform().localScale(_baseScale * _scaleFactor);
    _applyTexture(_originalTexture);
    _scaleOutlineLines();
}

void PhotoElement::setPhotoWhenLoaded(const std::string& puid, float pScale) {
    if (auto picture = PhotoManager::LoadPhotoInBackground(puid)) {
        setPhoto(picture, puid, false, pScale);
        return;
    }
    setPhoto(PhotoManager::StandIn(puid), puid, false, pScale);
    // Must follow setPhoto, which clears the flag; from then on update asks the cache for this uid
    // each frame.
    _pictureComing = true;
}

// The long side is LONG_SIDE, the other follows the picture's aspect; logged when asked.
void PhotoElement::_fitToPicture(bool logSize) {
    // A 1600 x 1200 picture becomes 0.889 x 0.667 and a 1200 x 1600 one 0.667 x 0.889. A height of
    // zero falls back to a square rather than dividing by it.
    const float w = static_cast<float>(_originalTexture->width());
    const float h = static_cast<float>(_originalTexture->height());
    float x = LONG_SIDE, y = LONG_SIDE;
    if (w > h) {
        if (logSize) engine::Log::info("Landscape");
        y = LONG_SIDE * h / w;
        if (logSize) engine::Log::info(QZ::HelperFunctions::floatToString(y));
    } else {
        x = h > 0 ? LONG_SIDE * w / h : LONG_SIDE;
        if (logSize) engine::Log::info(QZ::HelperFunctions::floatToString(x));
    }
    _baseScale = glm::vec3(x, y, 1.0f);
}

// The marked copy belongs to the old picture, so it is destroyed here; the pending flag makes
// altTexture build a new one on demand. This spares photos that are never selected the second
// texture.
void PhotoElement::_holdTexture(std::shared_ptr<engine::Texture> texture) {
    // A restored picture has let its pixels go by now; the texture remembers what they were.
    _pictureOpaque = texture && texture->everyPixelOpaque();
    _originalTexture = std::move(texture);
    if (_altTexture) _altTexture->destroy();
    _altTexture.reset();
    _altTexturePending = true;
}

// The picture replaces the stand-in as it is: size factor, outline and tweens carry on.
void PhotoElement::_takePicture(std::shared_ptr<engine::Texture> picture) {
    _pictureComing = false;
    _holdTexture(std::move(picture));
    _fitToPicture(false);
    transform().localScale(_baseScale * _scaleFactor);
    _scaleOutlineLines();
    // A selected photo stays marked through the swap, with a copy made from the new picture, or
    // goes plain when none can be made.
    _applyTexture(_showingMarkedCopy && altTexture() ? altTexture() : _originalTexture);
}

// Builds the copy on the first call after a new picture and caches it, although the method is
// const. The pending flag is cleared even when no pixels could be had, so a failed file read is
// not repeated on every call; the result is then null and callers fall back to the plain picture.
const std::shared_ptr<engine::Texture>& PhotoElement::altTexture() const {
    if (_altTexturePending && _originalTexture) {
        // A restored picture keeps no pixels once it is on the GPU; its file has them.
        std::shared_ptr<engine::Texture> source = _originalTexture;
        if (!source->hasPixels() && !uid.empty())
            source = PhotoManager::ReadPhoto(uid, std::max(source->width(), source->height()));
        if (source && source->hasPixels()) _altTexture = markedCopy(*source, _originalTexture->format());
        _altTexturePending = false;
    }
    return _altTexture;
}

void PhotoElement::_applyTexture(const std::shared_ptr<engine::Texture>& texture) {
    for (auto* renderer : {_frontFaceRenderer, _backFaceRenderer})
        if (renderer && renderer->material()) renderer->material()->mainTexture(texture);
}

void PhotoElement::_placeOutline(bool visible, float z) {
    if (!_outline) return;
    _outline->sceneObject().setActive(visible);
    _outline->transform().localPosition(glm::vec3(0, 0, z));
}

// The lines inherit the photo's scale, so the thickness is divided by it: at a width of 0.889 tx
// is about 0.028, which scales back to 0.025. The extra tx or ty in each length closes the
// corners. Tweens do not come through here, so the lines shrink and grow along with the photo.
void PhotoElement::_scaleOutlineLines() {
    if (!_outlineLines[3]) return;
    const glm::vec3 s = transform().localScale();
    // The lower bound avoids a division by zero on a photo with no extent.
    const float tx = OUTLINE_THICKNESS / std::max(s.x, 0.00001f);
    const float ty = OUTLINE_THICKNESS / std::max(s.y, 0.00001f);
    _outlineLines[0]->localPosition(glm::vec3(0.5f, 0, 0));
    _outlineLines[1]->localPosition(glm::vec3(-0.5f, 0, 0));
    _outlineLines[0]->localScale(glm::vec3(tx, 1 + ty, 1));
    _outlineLines[1]->localScale(glm::vec3(tx, 1 + ty, 1));
    _outlineLines[2]->localPosition(glm::vec3(0, 0.5f, 0));
    _outlineLines[3]->localPosition(glm::vec3(0, -0.5f, 0));
    _outlineLines[2]->localScale(glm::vec3(1 + tx, ty, 1));
    _outlineLines[3]->localScale(glm::vec3(1 + tx, ty, 1));
}

// Marks the photo by swapping its texture, not by the four lines, which setStandardOutline
// controls. Turning the marks on hides the lines; turning them off does not bring the lines back.
void PhotoElement::setOutline(bool enable) {
    _showingMarkedCopy = enable;
    if (enable) {
        _applyTexture(altTexture() ? altTexture() : _originalTexture);
        if (_outline) _outline->sceneObject().setActive(false);
    } else {
        _applyTexture(_originalTexture);
    }
}

void PhotoElement::setStandardOutline(bool enable) { _placeOutline(enable, -0.01f); }

// Shows the lines for a tenth of a second at the opposite depth from the standard outline. They
// are off afterwards, even if they were showing before.
void PhotoElement::flash() {
    _placeOutline(true, 0.01f);
    _lookUpParts();
    _tween->timer(0.1f)->onComplete([this] {
        if (_outline) _outline->sceneObject().setActive(false);
    });
}

// Without overwrite the shrink lets a running tween finish first. The element goes off at a factor
// of 0.1, from which show later grows it.
void PhotoElement::hide() {
    _lookUpParts();
    Info info(this, 0.2f, Ease::In);
    info.overwrite = false;
    info.complete = [this] { sceneObject().setActive(false); };
    _tween->tween(info, {Prop("scaleFactor", 0.1f)});
}

void PhotoElement::show() {
    _lookUpParts();
    sceneObject().setActive(true);
    // A show wins over whatever still runs or waits: queued behind a shrink, it would start only
    // after the shrink had switched the element off, and an element that is off is not updated,
    // so it would wait for the next show. The shrink (or fade) is dropped where it stands, its
    // switching off with it, and the photo grows back from there, fully opaque.
    _alpha = 1.0f;
    Info info(this, 0.2f, Ease::In);
    _tween->tween(info, {Prop("scaleFactor", scaleFactorMax)});
}

void PhotoElement::fadeOut() {
    _lookUpParts();
    Info info(this, 0.6f, Ease::In, 0.1f);
    // Alpha returns to 1 only once the element is off, so the photo does not flicker back and is
    // opaque when next switched on.
    info.complete = [this] {
        sceneObject().setActive(false);
        _alpha = 1.0f;
    };
    _tween->tween(info, {Prop("alpha", 0.0f)});
}

// Destroys only the marked copy, which this element made itself; the original texture is left
// alone. With the pending flag cleared, altTexture gives null until another picture is held.
void PhotoElement::dispose() {
    if (_altTexture) _altTexture->destroy();
    _altTexture.reset();
    _altTexturePending = false;
}

// The picture is swapped before the tweens advance, and the transform and colours are written
// last, so the frame shows the new picture at this frame's size and alpha.
void PhotoElement::update() {
    if (_pictureComing)
        if (auto picture = PhotoManager::CachedPhoto(uid)) _takePicture(std::move(picture));
    // After a stall of half a second a 0.2 second tween moves on by 0.1, so it is still seen
    // instead of jumping to its end.
    _tween->update(std::min(engine::Time::unscaledDeltaTime(), MAX_STEP));
    transform().localScale(_baseScale * _scaleFactor);
    if (_frontFaceRenderer && _frontFaceRenderer->material()) {
        _frontFaceRenderer->material()->color(glm::vec4(1, 1, 1, _alpha));
        // Opaque drawing ignores alpha, so it is used only when the picture has no see-through
        // pixel and no fade is under way.
        _frontFaceRenderer->material()->kind(_pictureOpaque && _alpha >= 1.0f ? engine::MaterialKind::Opaque
                                                                              : engine::MaterialKind::Transparent);
    }
    // The back face stays at 30 percent of the front's alpha, so both fade together: at 0.5 it is
    // 0.15.
    if (_backFaceRenderer && _backFaceRenderer->material())
        _backFaceRenderer->material()->color(glm::vec4(1, 1, 1, 0.3f * _alpha));
}
