/*
 * Gives each test its own small GPU context and the means to build a scene, draw it and compare
 * pixels. SetUp makes the context; a test then places a camera and meshes, runs a frame and reads
 * the result back into a CPU texture, which NearColor checks with a tolerance. The active render
 * target is shared state: the read helpers switch it to what they read and then put the previous
 * one back.
 */
#pragma once
// Headless rendering for tests: a surfaceless EGL context with a small screen, helpers that build
// cameras and meshes, and read-back of the frame.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"
#include "support/Frames.h"

namespace render_test {

using namespace engine;

inline Color32 rgba(int r, int g, int b, int a = 255) {
    // The casts keep only the low 8 bits, so arguments have to be within 0 to 255.
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
}

// The largest difference in red, green or blue; alpha is left out. (255, 0, 0) against (250, 2, 0)
// gives 5.
inline int channelDistance(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

MATCHER_P2(NearColor, expected, tolerance, "") {
    const int d = channelDistance(arg, expected);
    *result_listener << "got (" << int(arg.r) << ", " << int(arg.g) << ", " << int(arg.b) << ", " << int(arg.a)
                     << "), distance " << d;
    return d <= tolerance;
}

class HeadlessRender : public ::testing::Test {
protected:
    static constexpr int W = 128, H = 192;

    void SetUp() override {
        gpu = GpuContext::createHeadless(W, H);
        // A fatal failure here makes gtest skip the test body, so tests can use gpu without
        // checking it.
        ASSERT_TRUE(gpu) << "no headless GPU context (EGL surfaceless / GLES 3)";
    }
    void TearDown() override {}

    static SceneObject* makeCamera(const char* name, glm::vec3 position, glm::vec4 background = {0.1f, 0.1f, 0.1f, 1}) {
        SceneObject* o = SceneObject::create(name);
        auto* c = o->addComponent<Camera>();
        c->clearFlags(CameraClearFlags::SolidColor);
        c->backgroundColor(background);
        // The camera is not turned and looks along +Z, so it needs a smaller z than what it is to
        // see.
        o->transform().position(position);
        return o;
    }

    static MeshRenderer* makeMesh(const char* name, MeshKind kind, glm::vec3 position, glm::vec4 color,
                                  MaterialKind material = MaterialKind::Opaque, std::shared_ptr<Texture> texture = {}) {
        SceneObject* o = SceneObject::create(name);
        o->transform().position(position);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh(kind);
        auto m = std::make_shared<Material>(material);
        m->color("_Color", color);
        m->mainTexture(std::move(texture));
        r->material(m);
        return r;
    }

    // The screen as the last frame left it (or the active render target when told).
    static std::unique_ptr<Texture> readScreen() {
        RenderTarget* previous = RenderTarget::active();
        RenderTarget::active(nullptr);
        const int w = GpuContext::current()->screenWidth(), h = GpuContext::current()->screenHeight();
        auto t = std::make_unique<Texture>(w, h);
        EXPECT_TRUE(Graphics::readPixels(*t, 0, 0, w, h));
        RenderTarget::active(previous);
        return t;
    }

    static std::unique_ptr<Texture> readTarget(RenderTarget& target) {
        RenderTarget* previous = RenderTarget::active();
        RenderTarget::active(&target);
        auto t = std::make_unique<Texture>(target.width(), target.height());
        EXPECT_TRUE(Graphics::readPixels(*t, 0, 0, target.width(), target.height()));
        RenderTarget::active(previous);
        return t;
    }

    // Copies the whole screen for one pixel; to check several pixels of a frame, call readScreen
    // once.
    static Color32 screenPixel(int x, int y) { return readScreen()->getPixel32(x, y); }

    // Tests may reset and recreate it to see what survives the loss of a context.
    std::unique_ptr<GpuContext> gpu;
};

}  // namespace render_test
