/*
 * Draws the whole UI in a few GL calls. Each frame Draw has ui_geometry build the mesh, merges the
 * mesh's runs into draw calls that sample several textures at once, uploads vertices, texture unit
 * numbers and indices, and issues the calls inside the given viewport. While building, the
 * geometry code calls back for sprites: names under the render texture prefix go to the lookup
 * that was set, the others to Sprite, which loads and caches them. The constructor records the
 * vertex layout in one vertex array, which Draw binds again each time.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/ImageData.h"
#include "engine/data/Resources.h"
#include "engine/render/GlUtil.h"
#include "engine/render/Shaders.h"

namespace engine {

UiRenderer::UiRenderer() {
  program_ = gl::BuildProgram(shaders::kUiVertex, shaders::kUiFragment, "UI");
  // With no program the other handles stay 0: Ready() is false, Draw returns 0 and the destructor
  // finds nothing to delete.
  if (program_ == 0) return;
  uScreen_ = glGetUniformLocation(program_, "uScreen");
  uTextures_ = glGetUniformLocation(program_, "uTextures");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glGenBuffers(1, &unitVbo_);
  // The vertex array must be bound before the index buffer and the attributes, because it records
  // both. The array buffer binding itself is not recorded; each glVertexAttribPointer call
  // captures the buffer bound at that moment.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  // The four colour bytes starting at r are normalised, so 255 reaches the shader as 1.0.
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, r)));
  // The unit numbers live in a buffer of their own, one byte per vertex, since Draw works them out
  // after the mesh is built. They are not normalised: unit 2 arrives as 2.0.
  glBindBuffer(GL_ARRAY_BUFFER, unitVbo_);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, nullptr);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  font_ = Font::Default();
  if (font_ != nullptr) {
    fontTexture_ = gl::CreateCoverageTexture(font_->AtlasWidth(), font_->AtlasHeight(), font_->Atlas().data());
    // Untextured shapes sample a white texel inside the atlas, so they can share a texture, and
    // with it a draw, with text.
    mesh_.SetWhite(fontTexture_, font_->WhiteUv());
  } else {
    // Without a font a 4x4 opaque white texture stands in (64 bytes of 255), sampled at its
    // centre.
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    fontTexture_ = gl::CreateRgbaTexture(4, 4, white.data());
    mesh_.SetWhite(fontTexture_, {0.5f, 0.5f});
  }
}

UiRenderer::~UiRenderer() {
  // The window's context goes after the renderer; without it there is nothing to free.
  if (!gl::HasContext()) return;
  // Only textures made by Sprite are in this map; those handed out by the render texture lookup
  // are not deleted here.
  for (auto& [path, sprite] : sprites_)
    if (sprite.texture != 0) glDeleteTextures(1, &sprite.texture);
  if (fontTexture_ != 0) glDeleteTextures(1, &fontTexture_);
  if (vao_ != 0) {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &unitVbo_);
    glDeleteVertexArrays(1, &vao_);
  }
  if (program_ != 0) glDeleteProgram(program_);
}

UiSprite UiRenderer::Sprite(const std::string& path) {
  if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
  UiSprite sprite;
  auto image = Resources::Load<ImageData>(path);
  // The pixel count is worked out in size_t so that large dimensions do not overflow int. A 2x2
  // image needs at least 16 bytes; with fewer, the upload would read past the end of the data.
  if (image == nullptr || image->width <= 0 || image->height <= 0 ||
      image->rgba.size() < static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4) {
    Log::Warning("UI: no sprite '" + path + "', drawing a plain rectangle");
  } else {
    sprite.texture = gl::CreateRgbaTexture(image->width, image->height, image->rgba.data());
    sprite.width = image->width;
    sprite.height = image->height;
  }
  // Failures are cached too, with texture 0, so a missing file is not looked up and logged again
  // every frame.
  sprites_.emplace(path, sprite);
  return sprite;
}

int UiRenderer::Draw(int x, int y, int width, int height) {
  if (program_ == 0 || width <= 0 || height <= 0) return 0;
  ui_geometry::BuildScreen(mesh_, font_, fontTexture_, [this](const std::string& path) -> std::optional<UiSprite> {
    const std::string_view prefix = Camera::kRenderTexturePrefix;
    // Render textures bypass the sprite cache and are looked up anew whenever the builder asks, so
    // a replaced camera target is picked up. The prefix with no name after it goes to Sprite.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
      return renderTextures_ ? renderTextures_(path.substr(prefix.size())) : std::nullopt;
    return Sprite(path);
  }, cache_);
  const std::vector<UiBatch>& runs = mesh_.Batches();
  if (runs.empty()) return 0;

  // Runs join the draw before them while the clip stays and a unit is free.
  draws_.clear();
  // Resizing keeps last frame's bytes; the fill at the end of the loop overwrites them run by run.
  units_.resize(mesh_.Vertices().size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const UiBatch& run = runs[i];
    DrawCall* d = draws_.empty() ? nullptr : &draws_.back();
    // The clip rectangles are compared only when both runs are clipped; otherwise their values do
    // not matter.
    const bool sameClip = d != nullptr && d->clipped == run.clipped && (!run.clipped || d->clip == run.clip);
    int unit = -1;
    if (sameClip)
      for (int u = 0; u < d->textureCount; ++u)
        if (d->textures[u] == run.texture) unit = u;
    // A new draw starts when the clip changes, or when the texture is new and the units are used
    // up. With four units and one clip, textures A B A C D E give units 0 1 0 2 3, then E opens a
    // second draw on unit 0.
    if (!sameClip || (unit < 0 && d->textureCount == shaders::kUiTextureUnits)) {
      draws_.push_back({run.firstIndex, 0, {}, 0, run.clipped, run.clip});
      // Taken again because push_back may have moved the array.
      d = &draws_.back();
    }
    if (unit < 0) {
      unit = d->textureCount++;
      d->textures[unit] = run.texture;
    }
    // A draw is one index range, so this relies on merged runs lying next to each other in the
    // index buffer.
    d->indexCount += run.indexCount;
    // A run's vertices reach up to the next run's first vertex, and the last run's to the end of
    // the mesh.
    const size_t end = i + 1 < runs.size() ? runs[i + 1].firstVertex : units_.size();
    std::fill(units_.begin() + run.firstVertex, units_.begin() + static_cast<std::ptrdiff_t>(end),
              static_cast<uint8_t>(unit));
  }

  // The viewport also clips: what lies off the screen (a panel sliding in, say) stays
  // out of the bars beside a wide window's strip.
  glViewport(x, y, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that the target keeps its coverage: half-transparent UI
  // over an opaque pixel gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  // The layout works on the engine's screen; it covers its part of the window whatever
  // the window's pixel count (high-density displays).
  const float sw = Screen::Width() > 0 ? static_cast<float>(Screen::Width()) : static_cast<float>(width);
  const float sh = Screen::Height() > 0 ? static_cast<float>(Screen::Height()) : static_cast<float>(height);
  glUniform2f(uScreen_, sw, sh);
  static constexpr GLint kUnits[shaders::kUiTextureUnits] = {0, 1, 2, 3};
  glUniform1iv(uTextures_, shaders::kUiTextureUnits, kUnits);
  glBindVertexArray(vao_);
  // A fresh store each frame, so the driver never waits on last frame's draws.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_.Vertices().size() * sizeof(UiVertex)),
               mesh_.Vertices().data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, unitVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(units_.size()), units_.data(), GL_STREAM_DRAW);
  // This goes into ibo_ because the vertex array bound above carries the index buffer binding.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh_.Indices().size() * sizeof(uint32_t)),
               mesh_.Indices().data(), GL_STREAM_DRAW);
  const float toPixelsX = static_cast<float>(width) / sw, toPixelsY = static_cast<float>(height) / sh;
  for (const DrawCall& d : draws_) {
    if (d.clipped) {
      // The edges are rounded rather than the size, so clips that touch still touch in pixels. At
      // 1.5 pixels per unit, a clip from 1 to 2 covers pixels 2 to 3, and its neighbour starts at
      // 3.
      const int x0 = static_cast<int>(std::lround(d.clip.x * toPixelsX));
      const int y0 = static_cast<int>(std::lround(d.clip.y * toPixelsY));
      const int x1 = static_cast<int>(std::lround((d.clip.x + d.clip.width) * toPixelsX));
      const int y1 = static_cast<int>(std::lround((d.clip.y + d.clip.height) * toPixelsY));
      glEnable(GL_SCISSOR_TEST);
      glScissor(x + x0, y + y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    for (int u = 0; u < d.textureCount; ++u) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
      glBindTexture(GL_TEXTURE_2D, d.textures[u]);
    }
    // GL wants the start as a byte offset: index 6 is byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(d.firstIndex) * sizeof(uint32_t)));
  }
  // Counting down leaves unit 0 active, which is where code that binds a texture without choosing
  // a unit expects to be.
  for (int u = shaders::kUiTextureUnits - 1; u >= 0; --u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  // Depth writes must come back on, because glClear obeys the mask and would otherwise leave the
  // depth buffer uncleared.
  glDepthMask(GL_TRUE);
  return static_cast<int>(draws_.size());
}

}  // namespace engine
