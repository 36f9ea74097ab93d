#include "engine/render/Renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

Renderer* g_current = nullptr;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;

  void Upload(const MeshData& data) {
    if (vao == 0) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ibo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    count = static_cast<GLsizei>(data.indices.size());
  }
  void Draw() const {
    if (count == 0) return;
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
  }
  void Release() {
    if (vao != 0) {
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
      glDeleteVertexArrays(1, &vao);
    }
    vao = vbo = ibo = 0;
    count = 0;
  }
};

GLuint CompileShader(GLenum kind, const char* version, const char* body) {
  GLuint s = glCreateShader(kind);
  const char* parts[2] = {version, body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    Log::Warning(std::string("renderer: shader did not compile: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

Vector3 ToVec(Color c) { return {c.r, c.g, c.b}; }

}  // namespace

struct Renderer::Gpu {
  GLuint program = 0;
  GLint uModel = -1, uView = -1, uProjection = -1, uNormalMatrix = -1, uColor = -1, uLit = -1, uToLight = -1,
        uLightColor = -1, uAmbient = -1, uCameraPosition = -1, uFogMode = -1, uFogColor = -1, uFogParams = -1;
  GpuMesh box, sphere, cylinder, disc;
  // Mesh colliders' triangles, uploaded on first sight. An entry is dropped when its
  // collider is not drawn in a frame, and rebuilt when its arrays change.
  struct CachedMesh {
    GpuMesh mesh;
    const void* vertices = nullptr;
    size_t vertexCount = 0, indexCount = 0;
    bool seen = false;
  };
  std::unordered_map<const Collider*, CachedMesh> meshes;

  ~Gpu() {
    // The window's context goes after the renderer; without it there is nothing to free.
    if (SDL_GL_GetCurrentContext() == nullptr) return;
    box.Release();
    sphere.Release();
    cylinder.Release();
    disc.Release();
    for (auto& [c, m] : meshes) m.mesh.Release();
    if (program != 0) glDeleteProgram(program);
  }
};

Renderer::Renderer() {
  if (SDL_GL_GetCurrentContext() == nullptr) {
    Log::Warning("renderer: no GL context, nothing will be drawn");
  } else {
    auto gpu = std::make_unique<Gpu>();
    const char* version = epoxy_is_desktop_gl() ? shaders::kDesktopVersion : shaders::kEsVersion;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, version, shaders::kLitVertex);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, version, shaders::kLitFragment);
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
        Log::Warning(std::string("renderer: shaders did not link: ") + log);
        glDeleteProgram(p);
      } else {
        gpu->program = p;
      }
    }
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    if (gpu->program != 0) {
      GLuint p = gpu->program;
      gpu->uModel = glGetUniformLocation(p, "uModel");
      gpu->uView = glGetUniformLocation(p, "uView");
      gpu->uProjection = glGetUniformLocation(p, "uProjection");
      gpu->uNormalMatrix = glGetUniformLocation(p, "uNormalMatrix");
      gpu->uColor = glGetUniformLocation(p, "uColor");
      gpu->uLit = glGetUniformLocation(p, "uLit");
      gpu->uToLight = glGetUniformLocation(p, "uToLight");
      gpu->uLightColor = glGetUniformLocation(p, "uLightColor");
      gpu->uAmbient = glGetUniformLocation(p, "uAmbient");
      gpu->uCameraPosition = glGetUniformLocation(p, "uCameraPosition");
      gpu->uFogMode = glGetUniformLocation(p, "uFogMode");
      gpu->uFogColor = glGetUniformLocation(p, "uFogColor");
      gpu->uFogParams = glGetUniformLocation(p, "uFogParams");
      gpu->box.Upload(meshes::Box());
      gpu->sphere.Upload(meshes::Sphere(20, 12));
      gpu->cylinder.Upload(meshes::Cylinder(20));
      gpu->disc.Upload(meshes::Disc(24));
      gpu_ = std::move(gpu);
    }
  }
  g_current = this;
}

Renderer::~Renderer() {
  gpu_.reset();
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::Current() { return g_current; }

bool Renderer::Ready() const { return gpu_ != nullptr; }

void Renderer::Render() { DrawFrame(); }

void Renderer::DrawFrame() {
  drawnPrimitives_ = 0;
  drawnShadows_ = 0;
  if (!gpu_) return;
  Gpu& g = *gpu_;
  int width = 0, height = 0;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &width, &height);
  if (width <= 0 || height <= 0) return;
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  Camera* camera = Camera::Main();
  if (camera == nullptr) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  Color background = camera->BackgroundColor();
  switch (camera->ClearFlags()) {
    case CameraClearFlags::Skybox:  // no sky yet: the background colour stands in for it
    case CameraClearFlags::SolidColor:
      glClearColor(background.r, background.g, background.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }

  Engine* engine = Engine::Current();
  if (engine == nullptr) return;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // the shader lights both sides; mesh colliders come in either winding
  glUseProgram(g.program);
  Matrix4x4 view = camera->ViewMatrix();
  Matrix4x4 projection = camera->ProjectionMatrix();
  Vector3 eye = camera->transform().Position();
  glUniformMatrix4fv(g.uView, 1, GL_FALSE, view.Data());
  glUniformMatrix4fv(g.uProjection, 1, GL_FALSE, projection.Data());
  glUniform3f(g.uCameraPosition, eye.x, eye.y, eye.z);
  Vector3 toLight = -settings_.light.direction.Normalized();
  if (toLight.SqrMagnitude() == 0) toLight = Vector3::Up();
  glUniform3f(g.uToLight, toLight.x, toLight.y, toLight.z);
  Vector3 lc = ToVec(settings_.light.color), ac = ToVec(settings_.light.ambient);
  glUniform3f(g.uLightColor, lc.x, lc.y, lc.z);
  glUniform3f(g.uAmbient, ac.x, ac.y, ac.z);
  const FogSettings& fog = settings_.fog;
  int fogMode = !fog.enabled ? 0 : (fog.mode == FogMode::Linear ? 1 : (fog.mode == FogMode::Exponential ? 2 : 3));
  Color fogColor = fog.useBackgroundColor ? background : fog.color;
  glUniform1i(g.uFogMode, fogMode);
  glUniform3f(g.uFogColor, fogColor.r, fogColor.g, fogColor.b);
  glUniform3f(g.uFogParams, fog.start, fog.end, fog.density);
  glUniform1f(g.uLit, 1.0f);

  auto drawMesh = [&](const GpuMesh& mesh, const Matrix4x4& model, Color color) {
    auto normal = render_math::NormalMatrix(model);
    glUniformMatrix4fv(g.uModel, 1, GL_FALSE, model.Data());
    glUniformMatrix3fv(g.uNormalMatrix, 1, GL_FALSE, normal.data());
    glUniform4f(g.uColor, color.r, color.g, color.b, color.a);
    mesh.Draw();
  };

  for (auto& [c, m] : g.meshes) m.seen = false;
  uint32_t hidden = 0;
  for (const std::string& name : settings_.hiddenLayers)
    if (int layer = Layers::NameToLayer(name); layer >= 0) hidden |= 1u << layer;
  // Moving bodies and the box around all of their colliders, for the blob shadows.
  std::vector<std::pair<Rigidbody*, Bounds>> moving;

  for (Scene* scene : engine->Scenes().AllScenes()) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      for (Collider* collider : root->GetComponentsInChildren<Collider>()) {
        if (!collider->Enabled()) continue;
        if (collider->IsTrigger() && !settings_.drawTriggers) continue;
        std::optional<Color> provided;
        if (colorProvider_) provided = colorProvider_(*collider);
        if (provided ? provided->a <= 0.0f : (hidden & (1u << collider->gameObject().Layer())) != 0) continue;
        Color color = provided ? *provided
                               : render_math::DefaultLayerColor(Layers::LayerToName(collider->gameObject().Layer()));
        for (const PrimitiveDraw& p : render_math::ColliderPrimitives(*collider)) {
          const GpuMesh* mesh = nullptr;
          switch (p.kind) {
            case PrimitiveKind::Box: mesh = &g.box; break;
            case PrimitiveKind::Sphere: mesh = &g.sphere; break;
            case PrimitiveKind::Cylinder: mesh = &g.cylinder; break;
            case PrimitiveKind::Mesh: {
              const auto* mc = static_cast<const MeshCollider*>(collider);
              Gpu::CachedMesh& cached = g.meshes[collider];
              if (cached.mesh.vao == 0 || cached.vertices != mc->Vertices().data() ||
                  cached.vertexCount != mc->Vertices().size() || cached.indexCount != mc->Indices().size()) {
                cached.mesh.Upload(meshes::FromTriangles(mc->Vertices(), mc->Indices()));
                cached.vertices = mc->Vertices().data();
                cached.vertexCount = mc->Vertices().size();
                cached.indexCount = mc->Indices().size();
              }
              cached.seen = true;
              mesh = &cached.mesh;
              break;
            }
          }
          drawMesh(*mesh, p.model, color);
          ++drawnPrimitives_;
        }
        Rigidbody* body = collider->AttachedRigidbody();
        if (settings_.blobShadows && body != nullptr && !body->IsKinematic() && !collider->IsTrigger()) {
          Bounds b = collider->Bounds();
          auto it = std::find_if(moving.begin(), moving.end(), [body](const auto& e) { return e.first == body; });
          if (it == moving.end()) {
            moving.push_back({body, b});
          } else {
            Vector3 lo = it->second.Min(), hi = it->second.Max(), blo = b.Min(), bhi = b.Max();
            lo = {std::min(lo.x, blo.x), std::min(lo.y, blo.y), std::min(lo.z, blo.z)};
            hi = {std::max(hi.x, bhi.x), std::max(hi.y, bhi.y), std::max(hi.z, bhi.z)};
            it->second.center = (lo + hi) * 0.5f;
            it->second.extents = (hi - lo) * 0.5f;
          }
        }
      }
    }
  }
  for (auto it = g.meshes.begin(); it != g.meshes.end();) {
    if (!it->second.seen) {
      it->second.mesh.Release();
      it = g.meshes.erase(it);
    } else {
      ++it;
    }
  }

  // Blob shadows: a dark disc on whatever static ground is below each moving body,
  // fading and shrinking as the body rises.
  Physics* physics = Physics::Current();
  if (physics != nullptr && !moving.empty()) {
    constexpr float kReach = 6.0f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -1.0f);
    glUniform1f(g.uLit, 0.0f);
    for (const auto& [body, bounds] : moving) {
      Vector3 from{bounds.center.x, bounds.Min().y + 0.05f, bounds.center.z};
      auto hits = physics->RaycastAll(from, {0, -1, 0}, kReach, kAllLayers, QueryTriggerInteraction::Ignore);
      const RaycastHit* ground = nullptr;
      for (const RaycastHit& h : hits)
        if (h.rigidbody == nullptr) {
          ground = &h;
          break;
        }
      if (ground == nullptr) continue;
      float rise = std::max(0.0f, ground->distance - 0.05f);
      float fade = 1.0f - std::min(rise / kReach, 1.0f);
      float radius = std::max(std::max(bounds.extents.x, bounds.extents.z), 0.1f) * (0.7f + 0.3f * fade);
      Matrix4x4 model = Matrix4x4::Translate(ground->point + ground->normal * 0.01f) *
                        Matrix4x4::Rotate(Quaternion::FromToRotation(Vector3::Up(), ground->normal)) *
                        Matrix4x4::Scale({radius, 1, radius});
      drawMesh(g.disc, model, {0, 0, 0, 0.25f * fade});
      ++drawnShadows_;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glUseProgram(0);
}

bool Renderer::CapturePng(const std::filesystem::path& path) {
  if (!gpu_) {
    Log::Warning("renderer: no picture to capture for " + path.string());
    return false;
  }
  DrawFrame();
  int width = 0, height = 0;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &width, &height);
  if (width <= 0 || height <= 0) {
    Log::Warning("renderer: no picture to capture for " + path.string());
    return false;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The window has no use for alpha; keep the picture opaque.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  if (!render_math::WritePng(path, width, height, pixels)) {
    Log::Warning("renderer: could not write " + path.string());
    return false;
  }
  return true;
}

}  // namespace engine
