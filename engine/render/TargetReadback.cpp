// Reading a camera's render texture back to memory: the picture a capture tool saves.
// It sits apart from the frame's drawing code, which never needs to read anything back.
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/render/UiRenderer.h"

namespace engine {

std::optional<CapturedFrame> Renderer::ReadTargetTexture(const std::string& name) const {
  // The UI pass already knows the targets by name (images show them), so ask it.
  if (!ui_) return std::nullopt;
  const std::optional<UiSprite> target = ui_->RenderTexture(name);
  if (!target || !target->Valid()) return std::nullopt;
  const size_t row = static_cast<size_t>(target->width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(target->height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, target->texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  CapturedFrame frame;
  frame.width = target->width;
  frame.height = target->height;
  frame.rgba.resize(bottomUp.size());
  for (int y = 0; y < frame.height; ++y)
    std::copy_n(bottomUp.data() + static_cast<size_t>(frame.height - 1 - y) * row, row,
                frame.rgba.data() + static_cast<size_t>(y) * row);
  return frame;
}

}  // namespace engine
