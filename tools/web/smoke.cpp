// The web toolchain's smoke test: a WebGL 2 context on the page's canvas, cleared to a known colour
// by an OpenGL ES 3 shader pass, so a screenshot shows whether compiling, optimising, loading the
// module and drawing with WebGL 2 all work. tools/web/smoke.sh builds it and checks the pixels.
#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <cstdio>

namespace {

GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) std::printf("smoke: shader did not compile\n");
  return shader;
}

// A full-screen triangle in a "#version 300 es" program: only WebGL 2 accepts this shader language,
// so the colour appears only when the context really is WebGL 2.
const char* const kVertex = R"(#version 300 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
})";
const char* const kFragment = R"(#version 300 es
precision mediump float;
out vec4 colour;
void main() { colour = vec4(1.0, 0.5, 0.0, 1.0); })";

}  // namespace

int main() {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.preserveDrawingBuffer = EM_TRUE;  // the screenshot is taken after main returns
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
  if (context <= 0) {
    std::printf("smoke: no WebGL 2 context\n");
    return 1;
  }
  emscripten_webgl_make_context_current(context);

  GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, kVertex));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragment));
  glLinkProgram(program);
  GLuint vertices = 0;
  glGenVertexArrays(1, &vertices);
  glBindVertexArray(vertices);

  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::printf("smoke: drawn\n");
  return 0;
}
