/*
 * Draws meshes, a sky, full-screen quads and batched 2D quads with OpenGL ES 3 shaders, and keeps
 * textures up to date on the GPU. One device lives in a static pointer: attach builds it on the
 * thread that becomes the GPU thread and installs the hooks through which textures ask for upload
 * and release. A caller turns a texture into a GL handle with textureHandle, which uploads
 * whatever has changed, then binds a target and passes the handle to a draw method. Meshes are
 * built on first use and kept until the device goes. The draw methods share one GL context, so
 * each sets the blend, depth and culling state it depends on and leaves depth writes enabled.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GpuContext.h"
#include "engine/render/ImageResize.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Holds the only device. It is empty before attach and after detach, so the texture hooks test it
// before using it.
std::unique_ptr<RenderDevice>& device() {
    static std::unique_ptr<RenderDevice> d;
    return d;
}

// The thread that called attach. A default-constructed id equals that of no running thread, so
// onGpuThread answers false until then.
std::thread::id& gpuThread() {
    static std::thread::id id;
    return id;
}

// uUvST holds a scale in xy and an offset in zw. With (0.5, 0.5, 0.5, 0), the corner uv (1, 1)
// becomes (1.0, 0.5), so the mesh shows one quarter of the texture.
const char* MESH_VS = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
uniform vec4 uUvST;
out vec2 vUv;
void main() {
    vUv = aUv * uUvST.xy + uUvST.zw;
    gl_Position = uMvp * vec4(aPosition, 1.0);
})";

// uOpaque at 1 replaces the computed alpha with 1, and at 0 keeps it. An opaque draw therefore
// leaves no holes in the target's alpha, even when its texture has transparent texels.
const char* MESH_FS = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform float uOpaque;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * uColor;
    fragColor = vec4(c.rgb, mix(c.a, 1.0, uOpaque));
})";

// The same shading as MESH_VS/MESH_FS, with what changes per object read per instance. The colour
// is flat: it is the object's, not something to interpolate.
const char* INSTANCED_VS = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in mat4 aMvp;
layout(location = 6) in vec4 aUvST;
layout(location = 7) in vec4 aColor;
out vec2 vUv;
flat out vec4 vColor;
void main() {
    vUv = aUv * aUvST.xy + aUvST.zw;
    vColor = aColor;
    gl_Position = aMvp * vec4(aPosition, 1.0);
})";

// Reads the colour from the instance instead of a uniform, while uOpaque stays a uniform, so one
// blend mode applies to a whole drawMeshes call.
const char* INSTANCED_FS = R"(#version 300 es
precision mediump float;
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
uniform float uOpaque;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    fragColor = vec4(c.rgb, mix(c.a, 1.0, uOpaque));
})";

// Takes the full-screen quad's corners as clip positions. Setting both z and w to 1 gives depth
// 1.0, the far plane, which drawSky relies on for its depth test.
const char* SKY_VS = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
out vec2 vNdc;
void main() {
    vNdc = aPosition.xy;
    gl_Position = vec4(aPosition.xy, 1.0, 1.0);
})";

// Zenith blue, a pale horizon and a warm grey ground, by the height of the view direction.
const char* SKY_FS = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
out vec4 fragColor;
void main() {
    vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 zenith = vec3(0.22, 0.42, 0.72), horizon = vec3(0.72, 0.80, 0.88), ground = vec3(0.36, 0.34, 0.32);
    vec3 sky = mix(horizon, zenith, pow(clamp(dir.y, 0.0, 1.0), 0.6));
    vec3 below = mix(horizon, ground, pow(clamp(-dir.y * 4.0, 0.0, 1.0), 0.5));
    fragColor = vec4(dir.y >= 0.0 ? sky : below, 1.0);
})";

// Maps positions from 0..uViewport to clip space -1..1. At x = 960 in a viewport 1280 wide, 960 /
// 1280 * 2 - 1 = 0.5. There is no flip, so y = 0 lands on the lower clip edge.
const char* VS_2D = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
})";

const char* FS_2D = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; })";

// A failed compile is logged and the shader is still returned. Linking a program with it then
// fails too, so link logs a second message.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {0};
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        Log::error(std::string("Shader does not compile: ") + text);
    }
    return shader;
}

// Builds a program from two sources. A link failure is logged and the program id returned all the
// same, so callers get no other sign of it.
GLuint link(const char* vs, const char* fs) {
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it until the program that holds it is
    // deleted, so the program needs no separate shader clean-up.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {0};
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        Log::error(std::string("Shader program does not link: ") + text);
    }
    return program;
}

// How many levels below the first a texture's chain has: down to one pixel, or its own limit.
int mipLevelCount(const Texture& t) {
    int levels = 0;
    // Each side halves, rounding down, and stops at 1 while the other goes on. A 256x64 texture
    // gives 8 levels, a 5x3 one gives 2 (2x1, then 1x1), and a 1x1 one gives 0. A negative
    // maxMipLevel means no limit.
    for (int w = t.width(), h = t.height(); w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++levels;
    return t.maxMipLevel() >= 0 ? std::min(levels, t.maxMipLevel()) : levels;
}

// The smaller levels are averaged here rather than by the driver: uploads happen in the middle
// of a frame, where a driver's own mipmap pass (a blit of its own) is one more way for the frame
// to go wrong, and every GPU then shows the same levels.
// Levels from which a mipmapped texture also goes up as a smaller texture of its own (that
// level and those below it): something drawn so small that only those levels can show is drawn
// from the copy. A software rasterizer then holds only the copy's bytes for it while it bins the
// frame, and flushes the frame's binning less often, having a bound on the texture memory one
// pass may use.
constexpr int DETAIL_LEVELS[] = {2, 3, 4};
// A rasterizer's log2 is an approximation: a copy is used only with room to spare.
constexpr float LEVEL_MARGIN = 0.1f;

// Fills levels 1 and up of the texture bound to GL_TEXTURE_2D, averaging each from the one before,
// and returns the index of the last level, or 0 when there are none. Level 0 must be uploaded by
// the caller. copyFrom sees each level after its upload and may bind other textures, but must bind
// this one again before it returns, as the next level goes to whatever is bound.
GLint uploadMipChain(const Texture& t,
                     const std::function<void(int index, int w, int h, const std::vector<uint8_t>&)>& copyFrom) {
    std::vector<uint8_t> level = t.pixels();
    int w = t.width(), h = t.height();
    const int last = mipLevelCount(t);
    GLint index = 1;
    for (; index <= last; ++index) {
        const int nextW = std::max(1, w / 2), nextH = std::max(1, h / 2);
        level = downscaleRgba(level, w, h, nextW, nextH);
        w = nextW;
        h = nextH;
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        if (copyFrom) copyFrom(index, w, h, level);
    }
    return index - 1;
}

// The upload hook. It calls textureHandle for its side effect and drops the result.
void uploadTexture(Texture& t) {
    if (!device() || !RenderDevice::onGpuThread()) return;  // goes up on first use on the GPU thread
    device()->textureHandle(&t);
}

// The release hook. GL calls belong on the GPU thread, so from elsewhere the deletion is posted to
// the main thread.
void releaseTexture(unsigned handle) {
    if (!RenderDevice::onGpuThread()) {
        // Handles are plain numbers that a later context can give out again. The generation noted
        // here is compared when the task runs, so a handle from an earlier generation does not
        // delete an unrelated texture.
        const unsigned generation = Texture::gpuHooks().generation;
        MainThread::post([handle, generation] {
            if (device() && Texture::gpuHooks().generation == generation) {
                device()->forgetDetails(handle);
                const GLuint h = handle;
                glDeleteTextures(1, &h);
            }
        });
        return;
    }
    if (!device()) return;
    // The copies go before the handle does: GL may reuse the number, and a new texture with it
    // would otherwise find the old one's copies in _details.
    device()->forgetDetails(handle);
    const GLuint h = handle;
    glDeleteTextures(1, &h);
}

}  // namespace

// Needs a current GL context, since the constructor compiles shaders and creates buffers at once.
// The calling thread is recorded as the GPU thread, and later texture uploads must come from it.
void RenderDevice::attach() {
    gpuThread() = std::this_thread::get_id();
    device().reset(new RenderDevice());
    Texture::gpuHooks().upload = uploadTexture;
    Texture::gpuHooks().release = releaseTexture;
    Renderer::install();
}

// The destructor makes GL calls, so the context must still be current. The hooks stay installed,
// but with no device they do nothing on the GPU thread.
void RenderDevice::detach() { device().reset(); }

RenderDevice* RenderDevice::get() { return device().get(); }

bool RenderDevice::onGpuThread() { return std::this_thread::get_id() == gpuThread(); }

RenderDevice::RenderDevice() {
    _meshProgram.id = link(MESH_VS, MESH_FS);
    _meshProgram.mvp = glGetUniformLocation(_meshProgram.id, "uMvp");
    _meshProgram.uvST = glGetUniformLocation(_meshProgram.id, "uUvST");
    _meshProgram.color = glGetUniformLocation(_meshProgram.id, "uColor");
    _meshProgram.texture = glGetUniformLocation(_meshProgram.id, "uTexture");
    _meshProgram.opaque = glGetUniformLocation(_meshProgram.id, "uOpaque");
    _instancedProgram.id = link(INSTANCED_VS, INSTANCED_FS);
    _instancedProgram.texture = glGetUniformLocation(_instancedProgram.id, "uTexture");
    _instancedProgram.opaque = glGetUniformLocation(_instancedProgram.id, "uOpaque");
    glGenBuffers(1, &_instanceVbo);
    _skyProgram.id = link(SKY_VS, SKY_FS);
    _skyProgram.inverseViewProjection = glGetUniformLocation(_skyProgram.id, "uInverseViewProjection");
    _program2D.id = link(VS_2D, FS_2D);
    _program2D.viewport = glGetUniformLocation(_program2D.id, "uViewport");
    _program2D.texture = glGetUniformLocation(_program2D.id, "uTexture");

    // One white texel stands in where there is no texture. Sampling it gives 1 in each channel, so
    // the shaders' multiplication leaves the plain colour.
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps. With only level 0 present the texture would
    // be incomplete and would sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Four corners of x, y, z, u, v spanning clip space from -1 to 1, with uv (0, 0) at the lower
    // left. Two triangles share the diagonal from corner 0 to corner 2.
    _fullScreen = upload({-1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0}, {0, 1, 2, 0, 2, 3});

    glGenVertexArrays(1, &_vao2D);
    glGenBuffers(1, &_vbo2D);
    glGenBuffers(1, &_ibo2D);
    glBindVertexArray(_vao2D);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo2D);
    // The vertex array object remembers this element buffer and the attribute layout below, so
    // draw2D has only to bind _vao2D to get them back.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo2D);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    // The colour is four bytes at offset 16, after two floats of position and two of uv. GL_TRUE
    // normalises them, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D), reinterpret_cast<void*>(16));
    glBindVertexArray(0);
    gl::check("renderer set-up");
}

// Frees what the device itself made, including the smaller copies in _details. The full-size
// textures belong to their Texture objects and go through the release hook. The context must be
// current.
RenderDevice::~RenderDevice() {
    auto drop = [](Mesh& m) {
        // Meshes are built on first use, so entries that were never drawn still hold zero names.
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    };
    drop(_fullScreen);
    for (Mesh& m : _meshes) drop(m);
    for (auto& [key, m] : _rings) drop(m);
    glDeleteVertexArrays(1, &_vao2D);
    glDeleteBuffers(1, &_vbo2D);
    glDeleteBuffers(1, &_ibo2D);
    glDeleteTextures(1, &_white);
    for (auto& [handle, details] : _details)
        for (const Detail& d : details) glDeleteTextures(1, &d.handle);
    glDeleteBuffers(1, &_instanceVbo);
    glDeleteProgram(_meshProgram.id);
    glDeleteProgram(_instancedProgram.id);
    glDeleteProgram(_skyProgram.id);
    glDeleteProgram(_program2D.id);
}

// Makes a static mesh from interleaved vertices of five floats: position at location 0, uv at
// location 1. Indices are 16-bit, so a mesh can address at most 65536 vertices. It leaves no
// vertex array bound, so callers bind theirs afterwards.
RenderDevice::Mesh RenderDevice::upload(const std::vector<float>& vertices, const std::vector<uint16_t>& indices) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the offset into the bound buffer as a pointer
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(indices.size());
    return m;
}

// Returns the shared mesh for a kind, building it on first request. innerRadius matters only for
// rings, which get one mesh for each distinct radius.
const RenderDevice::Mesh& RenderDevice::mesh(MeshKind kind, float innerRadius) {
    if (kind == MeshKind::Ring) {
        // Radii are rounded to thousandths, so 0.4996 and 0.5 both give key 500 and share one
        // mesh. The geometry is built from the key, not the argument, so it doesn't depend on
        // which radius came first.
        const int key = static_cast<int>(std::lround(innerRadius * 1000));
        for (auto& [k, m] : _rings)
            if (k == key) return m;
        auto g = buildMeshGeometry(kind, static_cast<float>(key) / 1000.0f);
        _rings.emplace_back(key, upload(g.vertices, g.indices));
        return _rings.back().second;
    }
    // The kind's numeric value is the index into _meshes, and a zero vao marks a mesh not yet
    // built.
    Mesh& m = _meshes[static_cast<int>(kind)];
    if (!m.vao) {
        auto g = buildMeshGeometry(kind);
        m = upload(g.vertices, g.indices);
    }
    return m;
}

// Returns a handle ready to bind, uploading first if needed: nothing for an unchanged texture,
// only the dirty regions when just those changed, otherwise the whole image with its mip chain. A
// null or zero-sized texture gives the white one. It may change the GL_TEXTURE_2D binding, so get
// handles before binding textures for a draw.
GLuint RenderDevice::textureHandle(const Texture* texture) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return _white;
    // Uploading changes only the texture's GPU side, which is not part of its value.
    auto& t = const_cast<Texture&>(*texture);
    GLuint handle = t.gpuHandle();
    if (handle && !t.gpuDirty()) {
        if (!t.dirtyRegions().empty() && t.hasPixels()) uploadRegions(t, handle);
        t.clearDirtyRegions();
        return handle;
    }
    // Only a texture that has never been on the GPU starts this way. One that has been there
    // before goes up whole, because its dirty regions were cleared by earlier uploads and no
    // longer cover all its content.
    if (t.uploadInParts && !t.everOnGpu() && t.hasPixels()) return uploadInParts(t);
    t.clearDirtyRegions();
    if (!t.hasPixels()) {
        // Its pixels went at the first upload: what is on the GPU is all there is (and nothing,
        // in a context made after that one).
        t.gpuDirty(false);
        return handle ? handle : _white;
    }
    if (!handle) {
        glGenTextures(1, &handle);
        t.gpuHandle(handle);
    }
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    const GLint mag = t.linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    // The copies show the old pixels. They must also leave _details before the emplace below,
    // which would not replace an existing entry.
    forgetDetails(handle);
    if (t.mipmaps()) {
        // Copies only of what is drawn whole (an atlas's pages are drawn a cell at a time).
        const bool copies = !t.uploadInParts && t.maxMipLevel() < 0;
        std::vector<Detail> details;
        // Levels arrive from large to small. For a 64x64 texture, index 2 (16x16) starts a copy;
        // index 3 becomes that copy's level 1 and starts a second copy; index 4 becomes level 2 of
        // the first, level 1 of the second, and starts a third. Indices 5 and 6 only extend the
        // three.
        const GLint last = uploadMipChain(t, [&](int index, int w, int h, const std::vector<uint8_t>& pixels) {
            if (!copies) return;
            for (Detail& d : details) {
                // The copy's own smaller levels: the same pixels the texture's have.
                glBindTexture(GL_TEXTURE_2D, d.handle);
                glTexImage2D(GL_TEXTURE_2D, index - d.level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             pixels.data());
                d.last = index - d.level;
            }
            if (std::find(std::begin(DETAIL_LEVELS), std::end(DETAIL_LEVELS), index) != std::end(DETAIL_LEVELS)) {
                Detail d;
                d.level = index;
                glGenTextures(1, &d.handle);
                glBindTexture(GL_TEXTURE_2D, d.handle);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                details.push_back(d);
            }
            // uploadMipChain writes its next level to the bound texture, which must be the full
            // one again.
            glBindTexture(GL_TEXTURE_2D, handle);
        });
        // MIPMAP_NEAREST samples a single level rather than blending two. The choice of copy in
        // the other textureHandle overload rests on this.
        const GLint minDetail = t.linearFilter ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        for (const Detail& d : details) {
            glBindTexture(GL_TEXTURE_2D, d.handle);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, d.last);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minDetail);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        if (!details.empty()) _details.emplace(handle, std::move(details));
        glBindTexture(GL_TEXTURE_2D, handle);
        // Tells GL where the chain ends. A chain cut short by maxMipLevel would otherwise count as
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
        min = t.linearFilter ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.gpuDirty(false);
    // Comes last, since the levels above are made from the pixels, and the texture may hold none
    // after its first upload.
    t.pixelsUploaded();
    gl::check("texture upload");
    return handle;
}

// First upload of a texture that is filled bit by bit. Storage for all its levels is reserved
// without data, then only the dirty regions are sent, so texels outside them have no defined
// content until a later region covers them. pixelsUploaded is not called, as later regions are
// read from the same pixels.
GLuint RenderDevice::uploadInParts(Texture& t) {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    t.gpuHandle(handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    const int last = t.mipmaps() ? mipLevelCount(t) : 0;
    for (int level = 0, w = t.width(), h = t.height(); level <= last;
         ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, last);
    const GLint mag = t.linearFilter ? GL_LINEAR : GL_NEAREST;
    const GLint min = !t.mipmaps() ? mag : t.linearFilter ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    uploadRegions(t, handle);
    t.clearDirtyRegions();
    t.gpuDirty(false);
    gl::check("texture upload in parts");
    return handle;
}

// As above, but may return a smaller copy when the texture is drawn reduced. texelsPerPixel must
// be the least number of texels a pixel covers anywhere in the draw, or parts of it would lose
// detail.
GLuint RenderDevice::textureHandle(const Texture* texture, float texelsPerPixel) {
    const GLuint handle = textureHandle(texture);
    // Written as a negation so that NaN also gets the full texture.
    if (_details.empty() || !(texelsPerPixel > 1)) return handle;
    auto it = _details.find(handle);
    if (it == _details.end()) return handle;
    // With the margin, the copies from levels 2, 3 and 4 need about 6.1, 12.1 and 24.3 texels per
    // pixel. At 8, only the first qualifies: the full texture would show level 3 (log2 of 8), and
    // the copy shows its own level 1, which is the same image. Copies are stored in rising level
    // order, so the last match is the smallest.
    GLuint best = handle;
    // The rasterizer picks the level nearest to log2 of the texels a pixel covers: everywhere
    // at or below level k once the least it covers is 2^(k + 0.5). The copy from k then shows
    // the very same texels.
    for (const Detail& d : it->second)
        if (texelsPerPixel >= std::exp2(static_cast<float>(d.level) + 0.5f + LEVEL_MARGIN)) best = d.handle;
    return best;
}

void RenderDevice::forgetDetails(GLuint handle) {
    auto it = _details.find(handle);
    if (it == _details.end()) return;
    for (const Detail& d : it->second) glDeleteTextures(1, &d.handle);
    _details.erase(it);
}

// Sends each dirty rectangle (x, y, width, height) to level 0, then its averaged versions to the
// smaller levels. Storage for the levels must already exist, because glTexSubImage2D only
// overwrites.
void RenderDevice::uploadRegions(const Texture& t, GLuint handle) {
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int levels = t.mipmaps() ? mipLevelCount(t) : 0;
    // One texel of the smallest level covers this many texels of level 0. With 2 levels the block
    // is 4, so a region at x = 5, 3 wide, grows to 4..8: 4 texels at level 0, 2 at level 1 from x
    // = 2, and 1 at level 2 from x = 1.
    const int block = 1 << levels;
    for (const glm::ivec4& r : t.dirtyRegions()) {
        // Widened to whole blocks of the smallest level, so that each smaller level's part is
        // averaged from exactly the pixels the whole chain would average it from.
        int x0 = r.x / block * block, y0 = r.y / block * block;
        int x1 = std::min(t.width(), (r.x + r.z + block - 1) / block * block);
        int y1 = std::min(t.height(), (r.y + r.w + block - 1) / block * block);
        int w = x1 - x0, h = y1 - y0;
        std::vector<uint8_t> part(static_cast<size_t>(w) * h * 4);
        // Rows in the source are a full texture width apart, so the rectangle is gathered row by
        // row into a tightly packed buffer.
        for (int y = 0; y < h; ++y)
            std::memcpy(&part[static_cast<size_t>(y) * w * 4],
                        &t.pixels()[(static_cast<size_t>(y0 + y) * t.width() + x0) * 4], static_cast<size_t>(w) * 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
        for (GLint level = 1; level <= levels && w > 1 && h > 1; ++level) {
            const int nextW = w / 2, nextH = h / 2;
            part = downscaleRgba(part, w, h, nextW, nextH);
            w = nextW;
            h = nextH;
            // The origin is a multiple of the block, so these halvings leave no remainder down to
            // the last level.
            x0 /= 2;
            y0 /= 2;
            glTexSubImage2D(GL_TEXTURE_2D, level, x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
        }
    }
    gl::check("texture region upload");
}

// Directs drawing to the target, or to the screen when it is null, and reports the size in width
// and height. The screen case needs a current GpuContext. The viewport covers the whole target,
// and scissoring is turned off so that an earlier clip does not carry over.
void RenderDevice::bindTarget(RenderTarget* target, int& width, int& height) {
    GLuint fbo = 0;
    if (target) {
        fbo = target->framebuffer();
        width = target->width();
        height = target->height();
    } else {
        GpuContext* c = GpuContext::current();
        fbo = c->screenFramebuffer();
        width = c->screenWidth();
        height = c->screenHeight();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
}

// Draws a texture over the whole bound target. Without blend it overwrites the target and sets
// alpha to 1.
void RenderDevice::drawFullScreen(GLuint texture, glm::vec4 uvST, glm::vec4 color, bool blend) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (blend) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up properly. Source alpha 0.5 over an
        // opaque target gives 0.5 + 1 * 0.5 = 1; using the colour factors would give 0.25 + 0.5 =
        // 0.75 and leave the target partly transparent.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glUseProgram(_meshProgram.id);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(_meshProgram.mvp, 1, GL_FALSE, &identity[0][0]);
    glUniform4fv(_meshProgram.uvST, 1, &uvST[0]);
    glUniform4fv(_meshProgram.color, 1, &color[0]);
    glUniform1f(_meshProgram.opaque, blend ? 0.0f : 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(_meshProgram.texture, 0);
    glBindVertexArray(_fullScreen.vao);
    glDrawElements(GL_TRIANGLES, _fullScreen.indexCount, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    // The depth mask also governs glClear, so leaving it off would stop a later depth clear from
    // taking effect.
    glDepthMask(GL_TRUE);
}

void RenderDevice::drawSky(const glm::mat4& inverseViewProjection) {
    // At the far plane, tested but not written: drawn after the opaque meshes, it shades only
    // the pixels they left uncovered.
    glEnable(GL_DEPTH_TEST);
    // The sky's depth is exactly 1.0, equal to a buffer cleared to the far value. GL_LESS would
    // reject it there.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(_skyProgram.id);
    glUniformMatrix4fv(_skyProgram.inverseViewProjection, 1, GL_FALSE, &inverseViewProjection[0][0]);
    glBindVertexArray(_fullScreen.vao);
    glDrawElements(GL_TRIANGLES, _fullScreen.indexCount, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

namespace {

// Depth-tested, back faces culled; blended without writing depth, or opaque.
void meshState(bool blended) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces are still hidden by nearer opaque ones, but don't hide what is drawn
        // after them, so their order decides the result.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

}  // namespace

// Draws one mesh with its values in uniforms. Front faces wind clockwise here, unlike GL's
// default.
void RenderDevice::drawMesh(MeshKind kind, float innerRadius, const glm::mat4& mvp, bool mirrored, GLuint texture,
                            glm::vec4 uvST, glm::vec4 color, MeshBlend blend) {
    const Mesh& m = mesh(kind, innerRadius);
    meshState(blend == MeshBlend::Alpha);
    // A mirroring transform turns the winding around.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    glUseProgram(_meshProgram.id);
    glUniformMatrix4fv(_meshProgram.mvp, 1, GL_FALSE, &mvp[0][0]);
    glUniform4fv(_meshProgram.uvST, 1, &uvST[0]);
    glUniform4fv(_meshProgram.color, 1, &color[0]);
    glUniform1f(_meshProgram.opaque, blend == MeshBlend::Opaque ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(_meshProgram.texture, 0);
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Draws many meshes with few calls: the per-object data goes into one buffer, and each run of
// neighbouring draws with the same mesh, texture and mirroring becomes one instanced call. The
// order is kept, so blended draws stay correct as the caller sorted them. Meshes A, A, B, A make
// three calls; putting the A's together makes two.
void RenderDevice::drawMeshes(const MeshDraw* draws, size_t count, MeshBlend blend) {
    if (count == 0) return;
    _instances.resize(count);
    for (size_t i = 0; i < count; ++i) _instances[i] = {draws[i].mvp, draws[i].uvScaleOffset, draws[i].color};
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), _instances.data(), GL_STREAM_DRAW);
    meshState(blend == MeshBlend::Alpha);
    glUseProgram(_instancedProgram.id);
    glUniform1f(_instancedProgram.opaque, blend == MeshBlend::Opaque ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(_instancedProgram.texture, 0);
    // Empty at first, and so unequal to any value, which makes the first run set both states.
    // Later runs set them only on a change.
    std::optional<bool> mirrored;
    std::optional<GLuint> texture;
    for (size_t first = 0; first < count;) {
        const MeshDraw& draw = draws[first];
        const Mesh& m = mesh(draw.kind, draw.innerRadius);
        // Extends the run while the state matches. Comparing vertex arrays rather than radii lets
        // rings whose radii round to the same key share a call.
        size_t end = first + 1;
        while (end < count && draws[end].mirrored == draw.mirrored && draws[end].texture == draw.texture &&
               mesh(draws[end].kind, draws[end].innerRadius).vao == m.vao)
            ++end;
        // A mirroring transform turns the winding around.
        if (mirrored != draw.mirrored) glFrontFace(draw.mirrored ? GL_CCW : GL_CW);
        mirrored = draw.mirrored;
        if (texture != draw.texture) glBindTexture(GL_TEXTURE_2D, draw.texture);
        texture = draw.texture;
        glBindVertexArray(m.vao);
        // (Bound again: making a mesh's buffers on first use binds those.)
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // The run's instances start at its first draw; WebGL has no base instance, so the
        // attributes are pointed there instead.
        const size_t base = first * sizeof(Instance);
        // A mat4 attribute takes four locations, one per column, here 2 to 5. Each column is 16
        // bytes, so column 2 starts 32 bytes into the instance.
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(2 + column);
            // GL takes the offset into the bound buffer as a pointer.
            glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + column * sizeof(glm::vec4)));  // NOLINT(performance-no-int-to-ptr)
            // A divisor of 1 moves on once per instance instead of once per vertex, so all of a
            // mesh's vertices see the same matrix.
            glVertexAttribDivisor(2 + column, 1);
        }
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, uvScaleOffset)));  // NOLINT(performance-no-int-to-ptr)
        glVertexAttribDivisor(6, 1);
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, color)));  // NOLINT(performance-no-int-to-ptr)
        glVertexAttribDivisor(7, 1);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(end - first));
        ++_meshDrawCalls;
        first = end;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Draws quads of four vertices each, in batches that each use one texture. There is no depth test,
// so later batches cover earlier ones. Positions are in pixels of the target, whose size the
// caller passes.
void RenderDevice::draw2D(const Vertex2D* vertices, size_t quadCount, const Batch2D* batches, size_t batchCount,
                          int targetWidth, int targetHeight) {
    if (quadCount == 0) return;
    // Bound before the index buffer may be refilled, because the element buffer binding belongs to
    // the bound vertex array.
    glBindVertexArray(_vao2D);
    if (quadCount > _quadCapacity2D) {
        // Indices for every quad the buffer can hold: two triangles over corners 0-1-2 and 0-2-3.
        size_t capacity = std::max<size_t>(256, _quadCapacity2D);
        while (capacity < quadCount) capacity *= 2;
        std::vector<uint32_t> indices;
        indices.reserve(capacity * 6);
        // Quad 1 gets 4, 5, 6, 4, 6, 7. Indices are 32-bit because 16-bit ones would run out after
        // 16384 quads.
        for (uint32_t q = 0; q < capacity; ++q)
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + i);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo2D);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        _quadCapacity2D = capacity;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vbo2D);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * 4 * sizeof(Vertex2D)), vertices, GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program2D.id);
    glUniform2f(_program2D.viewport, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(_program2D.texture, 0);
    for (size_t b = 0; b < batchCount; ++b) {
        glBindTexture(GL_TEXTURE_2D, batches[b].texture);
        // The batch selects its quads by index range. With firstQuad 10 it starts at byte 10 * 6 *
        // 4 = 240, so a batch must stay within quadCount.
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(batches[b].quadCount * 6), GL_UNSIGNED_INT,
            // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the offset into the index buffer as a pointer
            reinterpret_cast<void*>(batches[b].firstQuad * 6 * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
