#pragma once
// The UI pass on GL: builds the screen's UI geometry (UiGeometry.h) each frame into
// storage kept from the last one, streams it through one dynamic vertex buffer and draws its batches over the screen's part of
// the window with alpha blending and no depth test. Owns the font atlas and the sprite textures (PNG
// resources, loaded once by path). Needs a current GL context.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Shaders.h"
#include "engine/render/UiGeometry.h"

namespace engine {

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool Ready() const { return program_ != 0; }
  // Draws the UI into the current framebuffer, over the `width` x `height` pixels at
  // (x, y) from its bottom-left corner, and nowhere else; returns the draw calls it took.
  int Draw(int x, int y, int width, int height);
  // The sprite's texture and size; texture 0 when the resource cannot be had (it is
  // then drawn as a plain rectangle, with one warning).
  UiSprite Sprite(const std::string& path);
  const UiMesh& Mesh() const { return mesh_; }
  // Where sprites named "RenderTexture/<name>" come from: the cameras' targets.
  void SetRenderTextures(std::function<std::optional<UiSprite>(const std::string& name)> lookup) {
    renderTextures_ = std::move(lookup);
  }
  // The camera target of that name as the UI would show it; nothing before it is drawn.
  std::optional<UiSprite> RenderTexture(const std::string& name) const {
    return renderTextures_ ? renderTextures_(name) : std::nullopt;
  }

 private:
  uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, unitVbo_ = 0;
  int uScreen_ = -1, uTextures_ = -1;
  uint32_t fontTexture_ = 0;   // the atlas, or a white square when there is no font
  const Font* font_ = nullptr;
  std::unordered_map<std::string, UiSprite> sprites_;
  std::function<std::optional<UiSprite>(const std::string&)> renderTextures_;
  UiMesh mesh_;
  ui_geometry::ScreenCache cache_;
  // One draw: consecutive runs of the mesh with the same clip, their textures each on
  // a unit of its own; `units_` names each vertex's unit. Kept between frames.
  struct DrawCall {
    uint32_t firstIndex = 0, indexCount = 0;
    uint32_t textures[shaders::kUiTextureUnits] = {};
    int textureCount = 0;
    bool clipped = false;
    Rect clip;
  };
  std::vector<DrawCall> draws_;
  std::vector<uint8_t> units_;
};

}  // namespace engine
