#pragma once
// The place the world camera films: a paved courtyard with stone walls on two sides and low walls
// on the others, open to a grass plain, a horizon and a far skyline; photographs hung on the
// walls, on a board and on a far billboard; crates and a planter at a few metres. Units are
// metres in the AR session's space: the session starts at the origin, at eye height (the floor is
// FLOOR_Y below), looking along +Z. The surfaces carry no lighting of their own: each face is
// tinted by how much it faces the sun, so boxes read as solid.
//
// Kept small on purpose: a few dozen quads and a few small mipmapped textures, made once.
#include "engine/render/RenderScene.h"

namespace services {

class WorldPlace {
public:
    static constexpr float FLOOR_Y = -1.5f;

    // Builds the geometry and the textures (their GPU copies go up on the first render).
    WorldPlace();

    // The place itself, in session space.
    const engine::RenderScene& scene() const { return _scene; }
    // The sky: a box around the viewer, in the viewer's own space (it never comes nearer),
    // SKY_DISTANCE away on every side. Drawn after the place, so only the sky that shows is drawn.
    const engine::RenderScene& sky() const { return _sky; }
    static constexpr float SKY_DISTANCE = 200.0f;
    // What shows where neither reaches, such as the sliver between the plain and the sky.
    static constexpr glm::vec4 HAZE{0.72f, 0.80f, 0.88f, 1.0f};

private:
    engine::RenderScene _scene;
    engine::RenderScene _sky;
};

}  // namespace services
