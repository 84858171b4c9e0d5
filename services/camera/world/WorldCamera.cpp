#include "services/camera/world/WorldCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/Graphics.h"
#include "services/camera/world/WorldPlace.h"

namespace services {

namespace {
constexpr float NEAR_CLIP = 0.05f, FAR_CLIP = 2.5f * WorldPlace::SKY_DISTANCE;
}  // namespace

struct WorldCamera::Feed {
    PoseSource pose;
    int longSide;
    std::unique_ptr<WorldPlace> place;
    std::shared_ptr<engine::RenderTarget> target;
    // The picture of the target the last change of shape replaced: the view holds it until it
    // takes the new one.
    std::weak_ptr<engine::Texture> retired;
    engine::SceneViewpoint viewpoint;
    TextureCallback previewCallback;
    bool playing = false;
    bool lastDrawn = false;
    bool toldNoGpu = false;
    long frames = 0;
    long framesSinceStart = 0;

    // The enabled camera that shows this feed as its background, if any.
    engine::Camera* view() const {
        if (!target) return nullptr;
        const auto texture = target->colorTexture();
        for (engine::Camera* camera : engine::Camera::allEnabled()) {
            auto* background = camera->sceneObject().getComponent<engine::CameraBackground>();
            if (!background || !background->enabled() || !background->texture()) continue;
            if (background->texture() == texture || background->texture() == retired.lock()) return camera;
        }
        return nullptr;
    }

    bool draw() {
        if (!place) place = std::make_unique<WorldPlace>();
        engine::Camera* shownBy = view();
        int viewW = shownBy ? shownBy->pixelWidth() : engine::Screen::width();
        int viewH = shownBy ? shownBy->pixelHeight() : engine::Screen::height();
        if (viewW <= 0 || viewH <= 0) viewW = 1080, viewH = 1920;
        // The shape of the view, no bigger than a camera's picture.
        const float scale = std::min(1.0f, static_cast<float>(longSide) / std::max(viewW, viewH));
        const int w = std::max(2, static_cast<int>(std::lround(viewW * scale)));
        const int h = std::max(2, static_cast<int>(std::lround(viewH * scale)));
        if (!target || target->width() != w || target->height() != h) {
            // Only when the view changes shape (the phone turned): a new target, once.
            if (target) retired = target->colorTexture();
            target = std::make_shared<engine::RenderTarget>(w, h, 24);
            target->name = "world camera";
            target->colorTexture()->name = "back camera";
        }
        const ArPose p = pose ? pose() : ArPose{};
        viewpoint.position = p.position;
        viewpoint.rotation = p.rotation;
        viewpoint.fieldOfView = shownBy ? shownBy->fieldOfView() : 60.0f;
        // The clip planes only spread depth; where things land on the picture is the field of
        // view's and the shape's alone. These keep the sky box and the whole plain in view.
        viewpoint.nearClip = NEAR_CLIP;
        viewpoint.farClip = FAR_CLIP;
        lastDrawn = place->scene().render(viewpoint, *target, engine::CameraClearFlags::SolidColor, WorldPlace::HAZE);
        if (lastDrawn) {
            engine::SceneViewpoint atEye = viewpoint;
            atEye.position = glm::vec3(0);
            place->sky().render(atEye, *target, engine::CameraClearFlags::Nothing);
        }
        if (!lastDrawn) {
            if (!toldNoGpu) engine::Log::error("World camera: no GPU context, so the place is not drawn");
            toldNoGpu = true;
            return false;
        }
        ++frames;
        ++framesSinceStart;
        return true;
    }

    void frame() {
        if (!playing) return;
        if (!draw()) return;
        if (framesSinceStart == 1 && previewCallback) {
            auto callback = previewCallback;
            callback(target->colorTexture());
        }
    }

    // A still of the picture as it is now: pixels of its own, on the CPU and the GPU.
    std::shared_ptr<engine::Texture> still() {
        if (!target && !draw()) return nullptr;
        auto photo =
            std::make_shared<engine::Texture>(target->width(), target->height(), engine::TextureFormat::RGBA32);
        photo->name = "back camera photo";
        engine::RenderTarget* before = engine::RenderTarget::active();
        engine::RenderTarget::active(target.get());
        const bool read = engine::Graphics::readPixels(*photo, 0, 0, target->width(), target->height());
        engine::RenderTarget::active(before);
        if (!read) return nullptr;
        photo->apply();
        return photo;
    }
};

WorldCamera::WorldCamera(PoseSource pose, int longSide) : _feed(std::make_shared<Feed>()) {
    _feed->pose = std::move(pose);
    _feed->longSide = std::max(16, longSide);
    // After the frame's updates have moved the phone, before anything is rendered.
    std::weak_ptr<Feed> weak = _feed;
    engine::FrameLoop::addSystem(engine::FrameStage::AfterUpdate, [weak] {
        if (auto feed = weak.lock()) feed->frame();
    });
}

WorldCamera::~WorldCamera() = default;

void WorldCamera::startPreview(TextureCallback onPreview) {
    _feed->previewCallback = std::move(onPreview);
    if (_feed->playing) {
        if (_feed->framesSinceStart > 0 && _feed->previewCallback)
            engine::MainThread::post([weak = std::weak_ptr<Feed>(_feed)] {
                auto feed = weak.lock();
                if (feed && feed->playing && feed->previewCallback) feed->previewCallback(feed->target->colorTexture());
            });
        return;
    }
    _feed->playing = true;
    _feed->framesSinceStart = 0;
    engine::Log::info("Back camera: filming the rendered place");
}

void WorldCamera::stopPreview() {
    _feed->playing = false;
    _feed->previewCallback = nullptr;
}

bool WorldCamera::isPlaying() const { return _feed->playing; }

std::shared_ptr<engine::Texture> WorldCamera::previewTexture() const {
    return _feed->target && _feed->frames > 0 ? _feed->target->colorTexture() : nullptr;
}

long WorldCamera::frameCount() const { return _feed->frames; }

bool WorldCamera::isLive() const { return _feed->playing && _feed->framesSinceStart > 0 && _feed->lastDrawn; }

void WorldCamera::capturePhoto(TextureCallback onPhoto) {
    if (!onPhoto) return;
    // Delivered on the main thread after this call returns, as every camera does; drawn afresh
    // when no preview runs, so the shot shows where the phone is now.
    engine::MainThread::post([weak = std::weak_ptr<Feed>(_feed), onPhoto = std::move(onPhoto)] {
        auto feed = weak.lock();
        if (!feed) return;
        if (!feed->playing && !feed->draw()) {
            engine::Log::error("World camera: no photo, the place cannot be drawn here");
            return;
        }
        if (auto photo = feed->still()) onPhoto(photo);
    });
}

bool WorldCamera::renderNow() { return _feed->draw(); }

const engine::SceneViewpoint& WorldCamera::lastViewpoint() const { return _feed->viewpoint; }

}  // namespace services
