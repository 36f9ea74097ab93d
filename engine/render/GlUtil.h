#pragma once
// Small GL helpers the renderer's passes share. Internal to engine/render: it pulls
// in the GL loader's header.
#include <epoxy/gl.h>

#include <cstdint>
#include <string_view>

namespace engine::gl {

// Compiles and links a vertex and fragment pair with the #version line this context
// wants; 0 (and a warning naming `what`) when either does not build.
GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string_view what);

// Whether a GL context is current, so that GL objects can still be freed.
bool HasContext();

// A 2D texture with linear, mip-mapped filtering, clamped at the edges.
// RGBA: 8-bit RGBA rows, top row first. Coverage: one byte per texel, sampled as white
// with that byte as alpha.
GLuint CreateRgbaTexture(int width, int height, const uint8_t* rgba);
GLuint CreateCoverageTexture(int width, int height, const uint8_t* coverage);

}  // namespace engine::gl
