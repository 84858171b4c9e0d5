#pragma once
// The photo preview on its own: the main canvas and screen manager of the start scene, device
// fakes (a gallery among them), photos the test saves, and the controller's two answers to the
// preview's flow events (open the screen for the uid on the blackboard, close it when it has
// animated out). Touches are fed as the host feeds them, one frame at a time.
#include <cstdlib>
#include <string>

#include "app/Cloud.h"
#include "app/CloudKeys.h"
#include "app/Deployment.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "photos/PhotoManager.h"
#include "photos/PlayerData.h"
#include "preview/ScreenImagePreview.h"
#include "screens_support/ScreenStage.h"
#include "services/gallery/fake/FakeGallery.h"

namespace preview_testing {

using testing_support::runFrame;
using testing_support::runFrames;

// A photo from the AR view (no date of its own) and an import from the gallery (filed under a
// date): uids of the sortable form plus a digit.
inline const std::string kTaken = "2019-05-04T17:03:093";

class PreviewStage : public app_testing::ScreenStage {
protected:
    void SetUp() override {
        ScreenStage::SetUp();
        // Dates and numbers as a phone set to US English writes them, unless a test says otherwise.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        services::Services::bind<services::Gallery>(gallery);
        Deployment::album("Ormaline");  // the album of a run given no --album
        ConstantsEvent::eventFlow.subscribe(this, &PreviewStage::_onFlow);
        // Every tutorial already seen unless a test wants one.
        PlayerData::flagPreviewTutorial = false;
        PlayerData::flagChangeDateTutorial = false;
    }
    void TearDown() override {
        ConstantsEvent::eventFlow.unsubscribe(this, &PreviewStage::_onFlow);
        ScreenStage::TearDown();
    }

    static std::shared_ptr<engine::Texture> sample(const std::string& name) {
        auto texture = engine::loadImageFile(std::string(ORMALINE_TEST_DATA) + "/" + name);
        EXPECT_NE(texture, nullptr) << name;
        return texture;
    }

    // A saved photo at the end of the list, its image file written.
    std::shared_ptr<PhotoData> addPhoto(const std::string& uid, const std::string& customDate = "",
                                        const std::string& place = "Rochester", float lat = 43.1566f,
                                        float lon = -77.6088f, const std::string& picture = "chelsea.png") {
        EXPECT_TRUE(PhotoManager::SavePhoto(uid, sample(picture)));
        auto record = std::make_shared<PhotoData>(uid, lat, lon, SerializableVector3{}, SerializableQuaternion{}, 1,
                                                  place, customDate, 1.0f);
        PlayerData::photos.push_back(record);
        return record;
    }
    // Several photos a minute apart (the first at 10:00), dated by their uids.
    void addPhotos(int count) {
        static const char* pictures[] = {"chelsea.png", "astronaut.png", "coffee.png", "rocket.jpg"};
        for (int i = 0; i < count; ++i)
            addPhoto(uid(i), "", "Place " + std::to_string(i), 43.0f + i, -77.0f, pictures[i % 4]);
    }
    static std::string uid(int i) {
        char text[32];
        std::snprintf(text, sizeof text, "2020-06-15T10:%02d:001", i);
        return text;
    }

    // What the world does on a tap of a selected photo: the uid on the blackboard, then the
    // flow event, on which the screen opens. Runs until the intro is over.
    ScreenImagePreview* openPreview(const std::string& pUid, bool settleIntro = true) {
        QZ::Cloud::set(CLOUD::STRING_PREVIEW_IMAGE, pUid);
        ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_OPEN);
        preview = dynamic_cast<ScreenImagePreview*>(ScreenManager::currentScreen());
        EXPECT_NE(preview, nullptr);
        runFrame();
        if (settleIntro) settle();
        return preview;
    }
    // Until the intro (or a slide) is over.
    void settle(int frames = 60) {
        for (int i = 0; i < frames && preview && (preview->isAnimating() || preview->isSliding()); ++i) runFrame();
        runFrames(2);
    }
    bool previewOpen() const { return ScreenManager::isScreenOpen(Manifest::Screen::ScreenImagePreview); }

    // Touches: one finger event per frame, as the host delivers them.
    static void down(glm::vec2 at, int finger = 0) {
        engine::Input::beginFrame(1.0f / 60.0f);
        engine::Input::fingerDown(finger, at);
        engine::FrameLoop::tick(1.0f / 60.0f);
    }
    static void move(glm::vec2 to, int finger = 0) {
        engine::Input::beginFrame(1.0f / 60.0f);
        engine::Input::fingerMove(finger, to);
        engine::FrameLoop::tick(1.0f / 60.0f);
    }
    static void up(glm::vec2 at, int finger = 0) {
        engine::Input::beginFrame(1.0f / 60.0f);
        engine::Input::fingerUp(finger, at);
        engine::FrameLoop::tick(1.0f / 60.0f);
    }
    static void cancel(int finger = 0) {
        engine::Input::beginFrame(1.0f / 60.0f);
        engine::Input::fingerCancel(finger);
        engine::FrameLoop::tick(1.0f / 60.0f);
    }
    // A slow drag from a to b in steps, released where it ends without a flick.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 10) {
        down(from);
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        runFrame();  // held still for a frame: the release is no flick
        up(to);
    }

    static engine::SceneObject* object(const char* name) { return engine::SceneObject::find(name); }
    // Below the canvas by name, hidden objects included (the wheels' side labels).
    engine::SceneObject* anyObject(std::string_view name) const { return _below(canvas->sceneObject(), name); }
    std::string text(const char* name) const {
        engine::SceneObject* o = anyObject(name);
        auto* label = o ? o->getComponent<engine::TextLabel>() : nullptr;
        return label ? label->text() : "<no label " + std::string(name) + ">";
    }
    static bool shown(const char* name) { return engine::SceneObject::find(name) != nullptr; }
    static engine::RawImage* rawImage(const char* name) {
        engine::SceneObject* o = engine::SceneObject::find(name);
        return o ? o->getComponent<engine::RawImage>() : nullptr;
    }
    // The photo a raw image shows, by the cached texture of a uid.
    static bool showsPhoto(const char* name, const std::string& uid) {
        engine::RawImage* image = rawImage(name);
        return image && image->texture() == PhotoManager::LoadPhoto(uid);
    }
    // The screen point at the middle of a named UI object.
    static glm::vec2 centreOf(const char* name) {
        engine::SceneObject* o = engine::SceneObject::find(name);
        auto* rect = o ? o->getComponent<engine::UiRect>() : nullptr;
        if (!rect) return {-1, -1};
        glm::vec2 corners[4];
        rect->worldCorners(corners);
        return (corners[0] + corners[2]) * 0.5f;
    }

    std::shared_ptr<services::FakeGallery> gallery = std::make_shared<services::FakeGallery>();
    ScreenImagePreview* preview = nullptr;

private:
    static engine::SceneObject* _below(const engine::SceneObject& root, std::string_view name) {
        for (engine::Transform* child : root.transform().children()) {
            if (child->sceneObject().name() == name) return &child->sceneObject();
            if (engine::SceneObject* found = _below(child->sceneObject(), name)) return found;
        }
        return nullptr;
    }
    void _onFlow(FLOW_EVENT e) {
        if (e == FLOW_EVENT::IMAGE_PREVIEW_OPEN) ScreenManager::openScreen(Manifest::Screen::ScreenImagePreview);
        if (e == FLOW_EVENT::IMAGE_PREVIEW_CLOSE) {
            ScreenManager::closeScreen(Manifest::Screen::ScreenImagePreview);
            preview = nullptr;
        }
    }
};

}  // namespace preview_testing
