#include "engine/render/Renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/BlobShadows.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlUtil.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Shaders.h"
#include "engine/render/UiRenderer.h"

namespace engine {
namespace {

Renderer* g_current = nullptr;

// What each instance of the lit pass brings (see shaders::kLitVertex).
struct Instance {
  float model[16];
  float normal[9];
  float color[4];
  float stretch;
};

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
    for (GLuint location = 2; location <= 10; ++location) {
      glEnableVertexAttribArray(location);
      glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    count = static_cast<GLsizei>(data.indices.size());
  }
  // `instances` instances from the `first` of the bound instance buffer.
  void DrawInstances(size_t first, GLsizei instances) const {
    if (count == 0 || instances <= 0) return;
    glBindVertexArray(vao);
    // GL 3.3 and GLES 3.0 have no base instance: the instance attributes start at
    // `first` instead.
    const size_t base = first * sizeof(Instance);
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    for (GLuint column = 0; column < 4; ++column)
      glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            at(offsetof(Instance, model) + column * 4 * sizeof(float)));
    for (GLuint column = 0; column < 3; ++column)
      glVertexAttribPointer(6 + column, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            at(offsetof(Instance, normal) + column * 3 * sizeof(float)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, color)));
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, stretch)));
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, instances);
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

Instance MakeInstance(const Matrix4x4& model, Color color, float stretch) {
  Instance i;
  std::copy_n(model.Data(), 16, i.model);
  const std::array<float, 9> n = render_math::NormalMatrix(model);
  std::copy(n.begin(), n.end(), i.normal);
  i.color[0] = color.r;
  i.color[1] = color.g;
  i.color[2] = color.b;
  i.color[3] = color.a;
  i.stretch = stretch;
  return i;
}

Vector3 ToVec(Color c) { return {c.r, c.g, c.b}; }

}  // namespace

struct Renderer::Gpu {
  GLuint program = 0;
  GLint uView = -1, uProjection = -1, uLit = -1, uToLight = -1, uLightColor = -1, uAmbient = -1,
        uCameraPosition = -1, uFogMode = -1, uFogColor = -1, uFogParams = -1;
  std::array<GpuMesh, kSharedMeshCount> shared;  // by SharedMesh
  GpuMesh disc;
  // Every instance a camera draws, streamed once per camera; the draws pick their
  // ranges out of it.
  GLuint instanceBuffer = 0;
  std::vector<Instance> instances;
  struct Batch {
    const GpuMesh* mesh;
    size_t first;
    GLsizei count;
  };
  std::vector<Batch> batches;
  // This frame's mesh for each of the draw list's mesh items.
  std::vector<const GpuMesh*> meshItemMeshes;
  // Mesh colliders' triangles, uploaded on first sight. An entry is dropped when its
  // collider is not drawn in a frame, and rebuilt when its arrays change.
  struct CachedMesh {
    GpuMesh mesh;
    const void* vertices = nullptr;
    size_t vertexCount = 0, indexCount = 0;
    bool seen = false;
  };
  std::unordered_map<const Collider*, CachedMesh> meshes;
  // Render textures by name, for cameras that draw into one. Kept while the renderer
  // lives, so an image still shows the last picture after its camera is switched off.
  struct Target {
    // The depth is a texture rather than a render buffer, so that a camera that keeps
    // its depth (Camera::DepthTexture) can be read back from any target.
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool drawn = false;
    void Release() {
      if (fbo != 0) glDeleteFramebuffers(1, &fbo);
      if (color != 0) glDeleteTextures(1, &color);
      if (depth != 0) glDeleteTextures(1, &depth);
      fbo = color = depth = 0;
      drawn = false;
    }
  };
  std::unordered_map<std::string, Target> targets;

  // A texture of `width` x `height` texels, clamped at its edges.
  static GLuint MakeTexture(int width, int height, GLint format, GLenum layout, GLenum type, GLint minFilter,
                            GLint magFilter) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (minFilter == GL_LINEAR_MIPMAP_LINEAR) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
  }

  // The render texture `name` at `width` x `height`, made or remade as needed; null
  // (and one warning) when the driver cannot make it.
  Target* TargetFor(const std::string& name, int width, int height) {
    Target& t = targets[name];
    if (t.fbo != 0 && t.width == width && t.height == height) return &t;
    t.Release();
    t.width = width;
    t.height = height;
    t.color = MakeTexture(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    t.depth = MakeTexture(width, height, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST, GL_NEAREST);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      Log::Warning("renderer: cannot make the render texture '" + name + "'");
      t.Release();
      return nullptr;
    }
    return &t;
  }

  // The drawn target that holds `camera`'s depth; null when it keeps none.
  const Target* KeptDepth(const Camera& camera) const {
    if (!camera.DepthTexture()) return nullptr;
    auto it = targets.find(camera.TargetTexture().empty() ? DepthTargetName(camera) : camera.TargetTexture());
    return it != targets.end() && it->second.drawn ? &it->second : nullptr;
  }

  ~Gpu() {
    // The window's context goes after the renderer; without it there is nothing to free.
    if (!gl::HasContext()) return;
    for (GpuMesh& m : shared) m.Release();
    disc.Release();
    if (instanceBuffer != 0) glDeleteBuffers(1, &instanceBuffer);
    for (auto& [c, m] : meshes) m.mesh.Release();
    for (auto& [name, t] : targets) t.Release();
    if (program != 0) glDeleteProgram(program);
  }
};

Renderer::Renderer() {
  if (!gl::HasContext()) {
    Log::Warning("renderer: no GL context, nothing will be drawn");
  } else {
    auto gpu = std::make_unique<Gpu>();
    gpu->program = gl::BuildProgram(shaders::kLitVertex, shaders::kLitFragment, "lit");
    if (gpu->program != 0) {
      GLuint p = gpu->program;
      gpu->uView = glGetUniformLocation(p, "uView");
      gpu->uProjection = glGetUniformLocation(p, "uProjection");
      gpu->uLit = glGetUniformLocation(p, "uLit");
      gpu->uToLight = glGetUniformLocation(p, "uToLight");
      gpu->uLightColor = glGetUniformLocation(p, "uLightColor");
      gpu->uAmbient = glGetUniformLocation(p, "uAmbient");
      gpu->uCameraPosition = glGetUniformLocation(p, "uCameraPosition");
      gpu->uFogMode = glGetUniformLocation(p, "uFogMode");
      gpu->uFogColor = glGetUniformLocation(p, "uFogColor");
      gpu->uFogParams = glGetUniformLocation(p, "uFogParams");
      glGenBuffers(1, &gpu->instanceBuffer);
      gpu->shared[static_cast<size_t>(SharedMesh::Box)].Upload(meshes::Box());
      gpu->shared[static_cast<size_t>(SharedMesh::Sphere)].Upload(meshes::Sphere(20, 12));
      gpu->shared[static_cast<size_t>(SharedMesh::Capsule)].Upload(meshes::Capsule(20, 12));
      gpu->shared[static_cast<size_t>(SharedMesh::Cylinder)].Upload(meshes::Cylinder(20));
      gpu->disc.Upload(meshes::Disc(24));
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      drawList_ = std::make_unique<DrawList>();
      shadows_ = std::make_unique<BlobShadows>();
      gpu_ = std::move(gpu);
      auto ui = std::make_unique<UiRenderer>();
      if (ui->Ready()) {
        ui->SetRenderTextures([this](const std::string& name) -> std::optional<UiSprite> {
          auto it = gpu_->targets.find(name);
          if (it == gpu_->targets.end() || !it->second.drawn) return std::nullopt;
          return UiSprite{it->second.color, it->second.width, it->second.height, true};
        });
        ui_ = std::move(ui);
      }
    }
    overlay_ = DebugOverlay::Create();
  }
  g_current = this;
}

Renderer::~Renderer() {
  overlay_.reset();
  ui_.reset();
  gpu_.reset();
  if (g_current == this) g_current = nullptr;
}

Renderer* Renderer::Current() { return g_current; }

bool Renderer::Ready() const { return gpu_ != nullptr; }

int Renderer::SceneWalks() const { return drawList_ ? drawList_->Walks() : 0; }

std::array<uint8_t, 4> CapturedFrame::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::vector<Camera*> Renderer::CamerasInDrawOrder() {
  std::vector<Camera*> cameras;
  CollectCameras(cameras);
  return cameras;
}

void Renderer::CollectCameras(std::vector<Camera*>& cameras) {
  cameras.clear();
  for (int i = 0; i < Camera::AllCamerasCount(); ++i)
    if (Camera* c = Camera::AllCameras(i); c != nullptr && c->IsActiveAndEnabled()) cameras.push_back(c);
  // Insertion sort: stable, in place (stable_sort takes a buffer), and there are few.
  for (size_t i = 1; i < cameras.size(); ++i)
    for (size_t j = i; j > 0 && cameras[j]->Depth() < cameras[j - 1]->Depth(); --j) std::swap(cameras[j], cameras[j - 1]);
}

std::array<int, 4> Renderer::ViewportPixels(const Camera& camera, int width, int height) {
  const ViewportRect r = camera.Rect();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const int x0 = static_cast<int>(std::lround(r.x * w)), x1 = static_cast<int>(std::lround((r.x + r.width) * w));
  const int y0 = static_cast<int>(std::lround(r.y * h)), y1 = static_cast<int>(std::lround((r.y + r.height) * h));
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Renderer::Render() {
  if (settings_.drawFrames) DrawFrame();
  if (overlay_) overlay_->BeginFrame();
}

void Renderer::AfterGui() {
  overlayDrawCalls_ = 0;
  if (!overlay_) return;
  int width = 0, height = 0;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &width, &height);
  overlayDrawCalls_ = overlay_->EndFrame(width, height);
}

void Renderer::DrawFrame() {
  drawnPrimitives_ = 0;
  drawnShadows_ = 0;
  drawnCameras_ = 0;
  drawCalls_ = 0;
  uiDrawCalls_ = 0;
  if (!gpu_) return;
  Gpu& g = *gpu_;
  int width = 0, height = 0;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &width, &height);
  if (width <= 0 || height <= 0) return;
  // The game keeps to its part of the window (the portrait strip of a wide window);
  // worked out from the drawable itself, so a frame drawn before the window has told
  // the screen its new size still lands inside the window.
  const Screen::Area area = Screen::GameAreaFor(width, height);
  // The whole window first: what no camera covers, the bars beside the game included,
  // stays black, not last frame's picture.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  std::vector<Camera*>& cameras = cameras_;
  CollectCameras(cameras);
  Engine* engine = Engine::Current();
  if (!cameras.empty() && engine != nullptr) {
    uint32_t hidden = 0;
    for (const std::string& name : settings_.hiddenLayers)
      if (int layer = Layers::NameToLayer(name); layer >= 0) hidden |= 1u << layer;
    DrawList::Options options;
    options.hiddenLayers = hidden;
    options.drawTriggers = settings_.drawTriggers;
    options.shadows = settings_.blobShadows;
    options.colors = &colorProvider_;
    drawList_->Update(options);

    // Mesh colliders' triangles: uploaded on first sight, again when their arrays
    // change, and dropped in a frame that does not draw them.
    for (auto& [c, m] : g.meshes) m.seen = false;
    g.meshItemMeshes.clear();
    for (const MeshDrawItem& item : drawList_->MeshItems()) {
      const MeshCollider& mc = *item.collider;
      Gpu::CachedMesh& cached = g.meshes[item.collider];
      if (cached.mesh.vao == 0 || cached.vertices != mc.Vertices().data() ||
          cached.vertexCount != mc.Vertices().size() || cached.indexCount != mc.Indices().size()) {
        cached.mesh.Upload(meshes::FromTriangles(mc.Vertices(), mc.Indices()));
        cached.vertices = mc.Vertices().data();
        cached.vertexCount = mc.Vertices().size();
        cached.indexCount = mc.Indices().size();
      }
      cached.seen = true;
      g.meshItemMeshes.push_back(&cached.mesh);
    }
    for (auto it = g.meshes.begin(); it != g.meshes.end();) {
      if (!it->second.seen) {
        it->second.mesh.Release();
        it = g.meshes.erase(it);
      } else {
        ++it;
      }
    }

    Physics* physics = Physics::Current();
    if (physics != nullptr && settings_.blobShadows) {
      // Drawing must not change the fight: the shadows read the world as it stands.
      Physics::AsOfLastStep unchanged(*physics);
      shadows_->Place(*drawList_, *physics);
    } else
      shadows_->Clear();
    // Cameras with a render texture first, so that the screen's UI shows this frame's picture.
    for (Camera* camera : cameras) {
      if (camera->TargetTexture().empty()) continue;
      const int tw = static_cast<int>(camera->TargetSize().x), th = static_cast<int>(camera->TargetSize().y);
      Gpu::Target* target = g.TargetFor(camera->TargetTexture(), tw, th);
      if (target == nullptr) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
      DrawCamera(*camera, {0, 0, tw, th}, true);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glBindTexture(GL_TEXTURE_2D, target->color);
      glGenerateMipmap(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, 0);
      target->drawn = true;
    }
    for (Camera* camera : cameras) {
      if (!camera->TargetTexture().empty()) continue;
      std::array<int, 4> vp = ViewportPixels(*camera, area.width, area.height);
      vp[0] += area.x;
      vp[1] += area.y;
      Gpu::Target* kept = camera->DepthTexture() && vp[2] > 0 && vp[3] > 0
                              ? g.TargetFor(DepthTargetName(*camera), vp[2], vp[3])
                              : nullptr;
      if (kept == nullptr) {
        DrawCamera(*camera, vp, false);
        continue;
      }
      // A camera that keeps its depth draws its part of the window in a target of its
      // own: what lies there already goes in first (for Depth and Nothing clears), the
      // picture comes back out, and the depth stays in the target's texture.
      glDisable(GL_SCISSOR_TEST);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept->fbo);
      glBlitFramebuffer(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3], 0, 0, vp[2], vp[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, kept->fbo);
      DrawCamera(*camera, {0, 0, vp[2], vp[3]}, false);
      glDisable(GL_SCISSOR_TEST);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, kept->fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, vp[2], vp[3], vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      kept->drawn = true;
    }
  }

  glDisable(GL_SCISSOR_TEST);
  glViewport(area.x, area.y, area.width, area.height);
  if (ui_) uiDrawCalls_ = ui_->Draw(area.x, area.y, area.width, area.height);
}

std::string Renderer::DepthTargetName(const Camera& camera) {
  // Not a name an image could ask for: those start with the render-texture prefix.
  return "depth of camera " + std::to_string(camera.InstanceId());
}

std::optional<Renderer::DepthImage> Renderer::ReadDepthTexture(const Camera& camera) {
  const Gpu::Target* kept = gpu_ ? gpu_->KeptDepth(camera) : nullptr;
  if (kept == nullptr) return std::nullopt;
  DepthImage image;
  image.width = kept->width;
  image.height = kept->height;
  image.depth.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  glBindTexture(GL_TEXTURE_2D, kept->depth);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, image.depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return image;
}

unsigned Renderer::DepthTextureOf(const Camera& camera) const {
  const Gpu::Target* kept = gpu_ ? gpu_->KeptDepth(camera) : nullptr;
  return kept != nullptr ? kept->depth : 0;
}

void Renderer::DrawCamera(const Camera& camera, std::array<int, 4> viewport, bool toTexture) {
  Gpu& g = *gpu_;
  const auto [vx, vy, vw, vh] = viewport;
  if (vw <= 0 || vh <= 0) return;
  glViewport(vx, vy, vw, vh);
  // Clears keep to the camera's own part of the window.
  glScissor(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  const Color background = camera.BackgroundColor();
  switch (camera.ClearFlags()) {
    case CameraClearFlags::Skybox:  // no sky yet: the background colour stands in for it
    case CameraClearFlags::SolidColor:
      // A render texture keeps the background's alpha, so that a picture of a fighter
      // on a clear background lays over the UI; the window is opaque.
      glClearColor(background.r, background.g, background.b, toTexture ? background.a : 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Depth:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  ++drawnCameras_;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // the shader lights both sides; mesh colliders come in either winding
  glUseProgram(g.program);
  Matrix4x4 view = camera.ViewMatrix();
  Matrix4x4 projection = camera.ProjectionMatrix();
  Vector3 eye = camera.transform().Position();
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

  // What this camera sees, one batch per mesh: the shared meshes, each mesh collider,
  // then the shadows, all in one instance buffer.
  g.instances.clear();
  g.batches.clear();
  auto close = [&](const GpuMesh* mesh, size_t first) {
    const auto count = static_cast<GLsizei>(g.instances.size() - first);
    if (count > 0 && mesh->count > 0) g.batches.push_back({mesh, first, count});
  };
  for (int m = 0; m < kSharedMeshCount; ++m) {
    const size_t first = g.instances.size();
    for (const DrawItem& item : drawList_->Items(static_cast<SharedMesh>(m)))
      if (camera.Sees(item.layer)) g.instances.push_back(MakeInstance(item.model, item.color, item.stretch));
    close(&g.shared[static_cast<size_t>(m)], first);
  }
  const std::vector<MeshDrawItem>& meshItems = drawList_->MeshItems();
  for (size_t i = 0; i < meshItems.size(); ++i) {
    if (!camera.Sees(meshItems[i].layer)) continue;
    const size_t first = g.instances.size();
    g.instances.push_back(MakeInstance(meshItems[i].model, meshItems[i].color, 1.0f));
    close(g.meshItemMeshes[i], first);
  }
  int primitives = static_cast<int>(g.instances.size());
  const size_t opaqueBatches = g.batches.size();
  const size_t firstShadow = g.instances.size();
  for (const BlobShadow& shadow : shadows_->Shadows())
    if (camera.Sees(shadow.layer)) g.instances.push_back(MakeInstance(shadow.model, {0, 0, 0, shadow.alpha}, 1.0f));
  const int shadows = static_cast<int>(g.instances.size() - firstShadow);
  close(&g.disc, firstShadow);

  glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
  // A fresh store each time, so the driver never waits on the draws that read the last.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instances.size() * sizeof(Instance)), g.instances.data(),
               GL_STREAM_DRAW);
  for (size_t i = 0; i < g.batches.size(); ++i) {
    if (i == opaqueBatches) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -1.0f);
      glUniform1f(g.uLit, 0.0f);
    }
    g.batches[i].mesh->DrawInstances(g.batches[i].first, g.batches[i].count);
    ++drawCalls_;
  }
  if (g.batches.size() > opaqueBatches) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  drawnPrimitives_ += primitives;
  drawnShadows_ += shadows;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
}

std::optional<CapturedFrame> Renderer::CaptureRgba() {
  if (!gpu_) return std::nullopt;
  DrawFrame();
  int width = 0, height = 0;
  if (SDL_Window* w = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(w, &width, &height);
  if (width <= 0 || height <= 0) return std::nullopt;
  if (overlay_) overlay_->Redraw(width, height);
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  CapturedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.data() + static_cast<size_t>(height - 1 - y) * row, row,
                frame.rgba.data() + static_cast<size_t>(y) * row);
  // The window has no use for alpha; keep the picture opaque.
  for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
  return frame;
}

bool Renderer::CapturePng(const std::filesystem::path& path) {
  std::optional<CapturedFrame> frame = CaptureRgba();
  if (!frame) {
    Log::Warning("renderer: no picture to capture for " + path.string());
    return false;
  }
  // WritePng takes rows as GL reads them, bottom first.
  std::vector<uint8_t> bottomUp(frame->rgba.size());
  const size_t row = static_cast<size_t>(frame->width) * 4;
  for (int y = 0; y < frame->height; ++y)
    std::copy_n(frame->rgba.data() + static_cast<size_t>(frame->height - 1 - y) * row, row,
                bottomUp.data() + static_cast<size_t>(y) * row);
  if (!render_math::WritePng(path, frame->width, frame->height, bottomUp)) {
    Log::Warning("renderer: could not write " + path.string());
    return false;
  }
  return true;
}

}  // namespace engine
