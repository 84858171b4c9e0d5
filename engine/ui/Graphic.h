#pragma once
// Base of the widgets that draw: a colour, whether it takes raycasts, and its quads.
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Texture;
class UiRect;

// A textured quad in screen pixels: corners bottom-left, top-left, top-right, bottom-right of
// the texture's uvRect (u, v, width, height; a negative width or height mirrors).
struct UiQuad {
    glm::vec2 corners[4];
    glm::vec4 uvRect{0, 0, 1, 1};
};

// What one widget draws: quads with one texture (nullptr: plain colour) and one colour.
struct UiMesh {
    std::shared_ptr<Texture> texture;
    glm::vec4 color{1};
    std::vector<UiQuad> quads;
};

class Graphic : public Component {
public:
    glm::vec4 color() const { return _color; }
    void color(const glm::vec4& c) { _color = c; }
    bool raycastTarget() const { return _raycastTarget; }
    void raycastTarget(bool on) { _raycastTarget = on; }

    UiRect* uiRect() const;
    // The colour as drawn: own colour × button tint, alpha × the widget groups above.
    glm::vec4 drawnColor() const;
    // Set by a button on the same object: pressed or disabled shading.
    void tint(const glm::vec4& t) { _tint = t; }
    glm::vec4 tint() const { return _tint; }

    // The quads in screen pixels; none when there is nothing to draw.
    virtual void buildMesh(UiMesh& out) const = 0;

    void readFields(const nlohmann::json& fields) override;

private:
    glm::vec4 _color{1};
    glm::vec4 _tint{1};
    bool _raycastTarget = true;
};

}  // namespace engine
