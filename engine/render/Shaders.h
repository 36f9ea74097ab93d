#pragma once
// The renderer's shaders: the lit pass and the UI pass. The sources carry no #version
// line: the renderer puts "#version 330 core" in front on desktop GL and
// "#version 300 es" on GLES, and the bodies keep to what both accept (explicit
// attribute locations, in/out, one fragment output, precision qualifiers only under
// GL_ES, no features past ES 3.0).
namespace engine::shaders {

constexpr const char* kDesktopVersion = "#version 330 core\n";
constexpr const char* kEsVersion = "#version 300 es\n";

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vWorld;
out float vDepth;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec4 eye = uView * world;
  vNormal = uNormalMatrix * aNormal;
  vWorld = world.xyz;
  vDepth = -eye.z;
  gl_Position = uProjection * eye;
}
)";

// uLit 1: lambert plus ambient; 0: the colour as is (the blob shadow).
// uFogMode 0 off, 1 linear, 2 exponential, 3 exponential squared.
constexpr const char* kLitFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
in vec3 vNormal;
in vec3 vWorld;
in float vDepth;
uniform vec4 uColor;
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
  vec3 lit = uColor.rgb * (uAmbient + uLightColor * lambert);
  vec3 rgb = mix(uColor.rgb, lit, uLit);
  float keep = 1.0;
  if (uFogMode == 1) {
    keep = clamp((uFogParams.y - vDepth) / max(uFogParams.y - uFogParams.x, 0.0001), 0.0, 1.0);
  } else if (uFogMode == 2) {
    keep = exp(-uFogParams.z * vDepth);
  } else if (uFogMode == 3) {
    float d = uFogParams.z * vDepth;
    keep = exp(-d * d);
  }
  fragColor = vec4(mix(uFogColor, rgb, keep), uColor.a);
}
)";

// The UI pass: screen pixels (origin bottom left) to clip space, the texture times the
// vertex colour. The font atlas is a one-channel texture swizzled to white with its
// coverage as alpha, so text, plain rectangles and sprites all go through this pair.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace engine::shaders
