/*
 * Turns shader text and raw pixels into GL objects and hands back their ids; the caller owns each
 * id and frees it. BuildProgram compiles two stages through Compile, links them and returns 0
 * after logging a warning if a step fails. The two texture functions share Create, which leaves
 * its new texture bound so that they can set more parameters before unbinding it. Apart from
 * HasContext, the functions need a current GL context.
 */
#include "engine/render/GlUtil.h"

#include <SDL.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Shaders.h"

namespace engine::gl {
namespace {

// GL joins the two strings in order, so the #version line comes ahead of the body, where GLSL
// requires it. Null lengths mean both must be null-terminated. Returns 0 on failure, with the
// shader object already deleted.
GLuint Compile(GLenum kind, const char* version, const char* body, std::string_view what) {
  GLuint s = glCreateShader(kind);
  const char* parts[2] = {version, body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    Log::Warning("renderer: " + std::string(what) + " shader did not compile: " + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Create(int width, int height, GLint internal, GLenum format, const uint8_t* pixels) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows arrive without padding. At GL's default alignment of 4, a one-byte-per-texel image 5 wide
  // would be read as 8 bytes a row, skewing the picture and running past its end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

}  // namespace

GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string_view what) {
  const char* version = epoxy_is_desktop_gl() ? shaders::kDesktopVersion : shaders::kEsVersion;
  GLuint vs = Compile(GL_VERTEX_SHADER, version, vertexBody, what);
  // Compiled even when the vertex stage failed, so one run logs the errors of both.
  GLuint fs = Compile(GL_FRAGMENT_SHADER, version, fragmentBody, what);
  GLuint program = 0;
  if (vs != 0 && fs != 0) {
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok == 0) {
      char log[1024] = {};
      glGetProgramInfoLog(p, sizeof(log), nullptr, log);
      Log::Warning("renderer: " + std::string(what) + " shaders did not link: " + log);
      glDeleteProgram(p);
    } else {
      program = p;
    }
  }
  // A linked program no longer needs its shader objects: GL frees an attached one together with
  // the program. This also cleans up the surviving stage when the other failed.
  if (vs != 0) glDeleteShader(vs);
  if (fs != 0) glDeleteShader(fs);
  return program;
}

bool HasContext() { return SDL_GL_GetCurrentContext() != nullptr; }

GLuint CreateRgbaTexture(int width, int height, const uint8_t* rgba) {
  GLuint id = Create(width, height, GL_RGBA8, GL_RGBA, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

GLuint CreateCoverageTexture(int width, int height, const uint8_t* coverage) {
  GLuint id = Create(width, height, GL_R8, GL_RED, coverage);
  // A single-channel texture reads (r, 0, 0, 1); turn it into white with r as alpha.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  // The glyphs' padding keeps three levels clean; further down they would bleed.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

}  // namespace engine::gl
