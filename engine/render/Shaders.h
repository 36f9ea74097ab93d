#pragma once
// The renderer's shaders: the lit pass and the UI pass. The sources carry no #version
// line: the renderer puts "#version 330 core" in front on desktop GL and
// "#version 300 es" on GLES, and the bodies keep to what both accept (explicit
// attribute locations, in/out, one fragment output, precision qualifiers only under
// GL_ES, no features past ES 3.0).
namespace engine::shaders {

constexpr const char* kDesktopVersion = "#version 330 core\n";
constexpr const char* kEsVersion = "#version 300 es\n";

// Drawn instanced: each instance brings its model matrix, the inverse transpose of
// its upper 3x3 for the normals, its colour and, for capsules, how far each round
// end slides along y (see meshes::Capsule; 1 leaves a vertex where it is).
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iStretch;
uniform mat4 uView;
uniform mat4 uProjection;
out vec3 vNormal;
out vec3 vWorld;
out float vDepth;
out vec4 vColor;
out vec2 vDisc;
void main() {
  vec3 local = aPosition;
  local.y -= sign(local.y) * (1.0 - iStretch);
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(local, 1.0);
  vec4 eye = uView * world;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vWorld = world.xyz;
  vDepth = -eye.z;
  vColor = iColor;
  vDisc = aPosition.xz;
  gl_Position = uProjection * eye;
}
)";

// uLit 1: lambert plus ambient; 0: the blob shadow, its colour as is, fading out
// from the middle of the disc to its rim so that it lies soft on the ground.
// uFogMode 0 off, 1 linear, 2 exponential, 3 exponential squared.
constexpr const char* kLitFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
in vec3 vNormal;
in vec3 vWorld;
in float vDepth;
in vec4 vColor;
in vec2 vDisc;
uniform float uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  // Two-sided: light the face that looks at the camera, whatever the triangle order.
  if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
  float lambert = max(dot(n, uToLight), 0.0);
  vec3 lit = vColor.rgb * (uAmbient + uLightColor * lambert);
  vec3 rgb = mix(vColor.rgb, lit, uLit);
  float alpha = vColor.a;
  if (uLit < 0.5) alpha *= 1.0 - smoothstep(0.3, 1.0, length(vDisc));
  float keep = 1.0;
  if (uFogMode == 1) {
    keep = clamp((uFogParams.y - vDepth) / max(uFogParams.y - uFogParams.x, 0.0001), 0.0, 1.0);
  } else if (uFogMode == 2) {
    keep = exp(-uFogParams.z * vDepth);
  } else if (uFogMode == 3) {
    float d = uFogParams.z * vDepth;
    keep = exp(-d * d);
  }
  fragColor = vec4(mix(uFogColor, rgb, keep), alpha);
}
)";

// The UI pass: screen pixels (origin bottom left) to clip space, the texture times the
// vertex colour. The font atlas is a one-channel texture swizzled to white with its
// coverage as alpha, so text, plain rectangles and sprites all go through this pair.
// One draw takes up to kUiTextureUnits textures, each on its unit; every vertex names
// its unit. The gradients are taken before choosing, as a texture read inside a branch
// has none of its own.
// Four: the font and the few sprites a screen shows between two clips; each unit
// costs every UI pixel a texture read on a software driver.
constexpr int kUiTextureUnits = 4;

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aUnit;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vUnit;
void main() {
  vUv = aUv;
  vColor = aColor;
  vUnit = int(aUnit + 0.5);
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
in vec2 vUv;
in vec4 vColor;
flat in int vUnit;
uniform sampler2D uTextures[4];
out vec4 fragColor;
void main() {
  vec2 dx = dFdx(vUv), dy = dFdy(vUv);
  vec4 texel;
  if (vUnit == 0) texel = textureGrad(uTextures[0], vUv, dx, dy);
  else if (vUnit == 1) texel = textureGrad(uTextures[1], vUv, dx, dy);
  else if (vUnit == 2) texel = textureGrad(uTextures[2], vUv, dx, dy);
  else texel = textureGrad(uTextures[3], vUv, dx, dy);
  fragColor = texel * vColor;
}
)";

}  // namespace engine::shaders
