#include "services/camera/world/WorldPlace.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

#include "services/camera/world/PlaceTextures.h"

namespace services {
namespace {

using engine::MeshKind;
using engine::Texture;

// Faces turned to the sun are lighter; the rest take the sky's light alone.
const glm::vec3 SUN = glm::normalize(glm::vec3(0.45f, 0.8f, -0.4f));
float sunlight(glm::vec3 normal) { return 0.55f + 0.45f * std::max(0.0f, glm::dot(glm::normalize(normal), SUN)); }

glm::mat4 yawMatrix(float degrees) { return glm::rotate(glm::mat4(1), glm::radians(degrees), glm::vec3(0, 1, 0)); }

class Builder {
public:
    explicit Builder(engine::RenderScene& scene) : _scene(scene) {}

    // A quad of size (w, h) at centre whose front faces the way yaw turns -Z to (0 = towards -Z,
    // the viewer at the origin when the quad stands at +Z).
    void wallQuad(glm::vec3 centre, glm::vec2 size, float yaw, std::shared_ptr<Texture> texture, float tint) {
        const glm::mat4 model =
            glm::translate(glm::mat4(1), centre) * yawMatrix(yaw) * glm::scale(glm::mat4(1), glm::vec3(size, 1));
        add(model, std::move(texture), glm::vec3(tint));
    }

    // A flat quad facing up; its texture's top points along +Z.
    void floorQuad(glm::vec3 centre, glm::vec2 size, std::shared_ptr<Texture> texture, glm::vec3 tint) {
        const glm::mat4 model = glm::translate(glm::mat4(1), centre) *
                                glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                                glm::scale(glm::mat4(1), glm::vec3(size, 1));
        add(model, std::move(texture), tint);
    }

    // A flat quad facing down, seen from below.
    void ceilingQuad(glm::vec3 centre, glm::vec2 size, std::shared_ptr<Texture> texture) {
        const glm::mat4 model = glm::translate(glm::mat4(1), centre) *
                                glm::rotate(glm::mat4(1), glm::radians(-90.0f), glm::vec3(1, 0, 0)) *
                                glm::scale(glm::mat4(1), glm::vec3(size, 1));
        add(model, std::move(texture), glm::vec3(1));
    }

    struct BoxLook {
        std::shared_ptr<Texture> sides;  // the long sides (front and back, along the box's x)
        std::shared_ptr<Texture> ends;   // the short sides; nullptr: as sides
        std::shared_ptr<Texture> top;    // nullptr: as ends
        glm::vec3 colour{1};
    };

    // A box standing on its base centre's height, turned by yaw; no bottom face (nobody sees it).
    void box(glm::vec3 centre, glm::vec3 size, float yaw, const BoxLook& look) {
        const glm::mat4 place = glm::translate(glm::mat4(1), centre) * yawMatrix(yaw);
        auto ends = look.ends ? look.ends : look.sides;
        auto top = look.top ? look.top : ends;
        struct Face {
            glm::vec3 offset;
            float faceYaw;
            glm::vec2 size;
            const std::shared_ptr<Texture>* texture;
        };
        const Face faces[] = {
            {{0, 0, -size.z / 2}, 0, {size.x, size.y}, &look.sides},
            {{0, 0, size.z / 2}, 180, {size.x, size.y}, &look.sides},
            {{-size.x / 2, 0, 0}, 90, {size.z, size.y}, &ends},
            {{size.x / 2, 0, 0}, -90, {size.z, size.y}, &ends},
        };
        for (const Face& f : faces) {
            const glm::mat4 model = place * glm::translate(glm::mat4(1), f.offset) * yawMatrix(f.faceYaw) *
                                    glm::scale(glm::mat4(1), glm::vec3(f.size, 1));
            add(model, *f.texture, look.colour * sunlight(glm::vec3(model * glm::vec4(0, 0, -1, 0))));
        }
        const glm::mat4 lid = place * glm::translate(glm::mat4(1), {0, size.y / 2, 0}) *
                              glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(1, 0, 0)) *
                              glm::scale(glm::mat4(1), glm::vec3(size.x, size.z, 1));
        add(lid, top, look.colour * sunlight({0, 1, 0}));
    }

private:
    void add(const glm::mat4& model, std::shared_ptr<Texture> texture, glm::vec3 tint) {
        auto material = std::make_shared<engine::Material>();
        material->mainTexture(std::move(texture));
        material->color(glm::vec4(tint, 1));
        _scene.add(MeshKind::Quad, std::move(material), model);
    }

    engine::RenderScene& _scene;
};

}  // namespace

WorldPlace::WorldPlace() {
    namespace tex = place_textures;
    Builder b(_scene);
    constexpr float F = FLOOR_Y;
    const auto stone = std::make_shared<Texture>(1, 1);  // plain: coloured by the tint alone
    stone->fill({255, 255, 255, 255});
    const glm::vec3 stoneColour{0.80f, 0.76f, 0.70f};
    const auto wood = tex::wood();

    // Near things first and the big surfaces last: what they hide is then never shaded.
    // Crates and a planter, two to four metres out.
    b.box({-2.4f, F + 0.4f, 2.6f}, glm::vec3(0.8f), 20, {wood, nullptr, nullptr, glm::vec3(1)});
    b.box({-2.3f, F + 1.05f, 2.6f}, glm::vec3(0.5f), 38, {wood, nullptr, nullptr, glm::vec3(1)});
    b.box({1.6f, F + 0.3f, -2.8f}, glm::vec3(0.6f), -15, {wood, nullptr, nullptr, glm::vec3(1)});
    b.box({0.6f, F + 0.25f, 5.6f}, {2.4f, 0.5f, 0.9f}, 0, {tex::masonry(8, 2), stone, tex::grass(), glm::vec3(1)});

    // A photo on a board at four and a half metres, on a post.
    const auto motorcycle = tex::photo("Textures/World/motorcycle.jpg");
    const float boardAspect = static_cast<float>(motorcycle->width()) / motorcycle->height();
    b.wallQuad({3.0f, F + 1.55f, 4.46f}, {1.5f, 1.5f / boardAspect}, 0, motorcycle, 0.97f);
    b.box({3.0f, F + 1.55f, 4.5f}, {1.62f, 1.62f / boardAspect, 0.06f}, 0,
          {stone, nullptr, nullptr, {0.3f, 0.3f, 0.32f}});
    b.box({3.0f, F + 0.45f, 4.5f}, {0.08f, 0.9f, 0.08f}, 0, {stone, nullptr, nullptr, {0.3f, 0.3f, 0.32f}});

    // Photos hung on the tall walls.
    b.wallQuad({-2.2f, F + 1.9f, 7.98f}, {2.0f, 2.0f}, 0, tex::photo("Textures/World/astronaut.jpg"), 0.97f);
    b.wallQuad({2.6f, F + 1.8f, 7.98f}, {2.4f, 1.6f}, 0, tex::photo("Textures/World/coffee.jpg"), 0.97f);
    b.wallQuad({-5.98f, F + 1.7f, 2.4f}, {2.1f, 1.4f}, -90, tex::photo("Textures/World/chelsea.jpg"), 0.97f);

    // The courtyard: tall walls ahead (+Z) and to the left (-X), low ones to the right and behind,
    // so the plain and the horizon show over them.
    b.box({0, F + 1.75f, 8.15f}, {12.6f, 3.5f, 0.3f}, 0, {tex::masonry(42, 12), stone, nullptr, stoneColour});
    b.box({-6.15f, F + 1.75f, 1.0f}, {14.0f, 3.5f, 0.3f}, 90, {tex::masonry(46, 12), stone, nullptr, stoneColour});
    b.box({6.15f, F + 0.45f, 1.0f}, {14.0f, 0.9f, 0.3f}, 90, {tex::masonry(46, 3), stone, nullptr, stoneColour});
    b.box({0, F + 0.45f, -6.15f}, {12.6f, 0.9f, 0.3f}, 0, {tex::masonry(42, 3), stone, nullptr, stoneColour});

    // Far off: a billboard with a photo over the plain, and a skyline on the horizon.
    const float toOrigin = glm::degrees(std::atan2(28.0f, 10.0f));
    b.wallQuad({28.0f, F + 6.5f, 10.0f}, {9.0f, 6.0f}, toOrigin, tex::photo("Textures/World/rocket.jpg"), 0.97f);
    // Two posts under its edges, a little behind its face.
    const glm::vec3 across = glm::vec3(yawMatrix(toOrigin) * glm::vec4(1, 0, 0, 0));
    const glm::vec3 behind = glm::vec3(yawMatrix(toOrigin) * glm::vec4(0, 0, 1, 0)) * 0.2f;
    for (float side : {-3.5f, 3.5f})
        b.box(glm::vec3(28.0f, F + 1.75f, 10.0f) + across * side + behind, {0.3f, 3.5f, 0.3f}, toOrigin,
              {stone, nullptr, nullptr, {0.35f, 0.35f, 0.38f}});
    struct Tower {
        glm::vec3 base, size;
        glm::vec3 colour;
    };
    const Tower towers[] = {
        {{55, 0, 30}, {14, 22, 10}, {0.78f, 0.80f, 0.84f}},
        {{60, 0, -15}, {10, 34, 10}, {0.62f, 0.66f, 0.72f}},
        {{-20, 0, -70}, {18, 16, 12}, {0.82f, 0.74f, 0.66f}},
        {{25, 0, -60}, {10, 26, 10}, {0.70f, 0.72f, 0.76f}},
    };
    for (const Tower& t : towers)
        b.box({t.base.x, F + t.size.y / 2, t.base.z}, t.size, 0, {stone, nullptr, nullptr, t.colour});

    // The paving inside the walls, and the plain out to the horizon, 5 cm below it: at 1 cm the
    // browser's software renderer (and a phone's GPU, with less depth precision across a plain
    // this large) drew the plain over the paving.
    b.floorQuad({0, F, 1.0f}, {12.0f, 14.0f}, tex::paving(), glm::vec3(1));
    b.floorQuad({0, F - 0.05f, 0}, {2 * SKY_DISTANCE, 2 * SKY_DISTANCE}, tex::grass(), glm::vec3(1));

    // The sky's four sides face the viewer at the centre; the top looks down on it.
    Builder sky(_sky);
    const auto side = tex::skySide();
    constexpr float D = SKY_DISTANCE;
    for (float yaw : {0.0f, 90.0f, 180.0f, -90.0f}) {
        const glm::vec3 out = glm::vec3(yawMatrix(yaw) * glm::vec4(0, 0, 1, 0)) * D;
        sky.wallQuad(out, {2 * D, 2 * D}, yaw, side, 1.0f);
    }
    sky.ceilingQuad({0, D, 0}, {2 * D, 2 * D}, tex::skyTop());
}

}  // namespace services
