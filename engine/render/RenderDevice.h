#pragma once
// The renderer's GPU objects for the current context (programs, built-in meshes, the white
// texture, the 2D batch buffers) and the few drawing primitives everything else is made of.
// Internal to engine/render; valid only while a GPU context is current.
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Gl.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

class RenderTarget;
class Texture;

struct Vertex2D {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

class RenderDevice {
public:
    // Called by GpuContext when a context becomes current / before it goes.
    static void attach();
    static void detach();
    // nullptr without a context.
    static RenderDevice* get();
    static bool onGpuThread();

    // The GL texture for a texture, uploaded first when its pixels changed; white for nullptr
    // or an empty texture.
    GLuint textureHandle(const Texture* texture);
    // The same, for drawing where each screen pixel covers at least texelsPerPixel of the
    // texture's texels: then a smaller copy holding only the levels that can show, when the
    // texture has one (mipmapped textures drawn whole get copies from their smaller levels).
    GLuint textureHandle(const Texture* texture, float texelsPerPixel);
    // Drops the smaller copies made with the texture of this handle.
    void forgetDetails(GLuint handle);
    GLuint whiteTexture() const { return _white; }

    // Binds the framebuffer of target (nullptr = the screen) with a full viewport; gives its size.
    void bindTarget(RenderTarget* target, int& width, int& height);

    // The whole bound viewport covered with a texture: uv = corner uv × uvST.xy + uvST.zw.
    // Blending by alpha when blend is set; no depth test or write either way.
    void drawFullScreen(GLuint texture, glm::vec4 uvScaleOffset, glm::vec4 color, bool blend);
    // A sky gradient by view direction, for cameras that clear to a skybox: at the far plane,
    // depth-tested, so it fills only what the depth buffer still holds as empty.
    void drawSky(const glm::mat4& inverseViewProjection);

    enum class MeshBlend { Opaque, Alpha };
    void drawMesh(MeshKind kind, float innerRadius, const glm::mat4& mvp, bool mirrored, GLuint texture,
                  glm::vec4 uvScaleOffset, glm::vec4 color, MeshBlend blend);
    // Many meshes with one blend, in the order given: the state they share is set once, and each
    // run of neighbours with the same mesh, winding and texture is one instanced draw (their
    // matrices, uv rectangles and colours go up together in one buffer per call).
    struct MeshDraw {
        MeshKind kind;
        float innerRadius;
        glm::mat4 mvp;
        bool mirrored;
        GLuint texture;
        glm::vec4 uvScaleOffset;
        glm::vec4 color;
    };
    void drawMeshes(const MeshDraw* draws, size_t count, MeshBlend blend);
    // Draw calls made by drawMeshes since the context came (for tests and benchmarks).
    size_t meshDrawCalls() const { return _meshDrawCalls; }

    // 2D quads: 4 vertices each (bottom-left, top-left, top-right, bottom-right), sent in one
    // upload and drawn in order, one draw call per batch, alpha-blended with no depth.
    struct Batch2D {
        GLuint texture;
        size_t firstQuad, quadCount;
    };
    void draw2D(const Vertex2D* vertices, size_t quadCount, const Batch2D* batches, size_t batchCount, int targetWidth,
                int targetHeight);

    ~RenderDevice();

private:
    RenderDevice();
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    const Mesh& mesh(MeshKind kind, float innerRadius);
    Mesh upload(const std::vector<float>& vertices, const std::vector<uint16_t>& indices);
    void uploadRegions(const Texture& t, GLuint handle);
    GLuint uploadInParts(Texture& t);

    struct Program {
        GLuint id = 0;
        GLint mvp = -1, uvST = -1, color = -1, texture = -1, opaque = -1, inverseViewProjection = -1, viewport = -1;
    };
    Program _meshProgram, _instancedProgram, _skyProgram, _program2D;
    struct Instance {
        glm::mat4 mvp;
        glm::vec4 uvScaleOffset, color;
    };
    std::vector<Instance> _instances;
    struct Detail {
        GLuint handle = 0;
        int level = 0, last = 0;
    };
    std::unordered_map<GLuint, std::vector<Detail>> _details;  // by the whole texture's handle
    GLuint _instanceVbo = 0;
    size_t _meshDrawCalls = 0;
    GLuint _white = 0;
    Mesh _fullScreen;
    Mesh _meshes[5];
    std::vector<std::pair<int, Mesh>> _rings;  // by inner radius in thousandths
    GLuint _vao2D = 0, _vbo2D = 0, _ibo2D = 0;
    size_t _quadCapacity2D = 0;
};

}  // namespace engine
