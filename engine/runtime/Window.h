#pragma once
// The desktop window on SDL2: pumps its events into the engine (quit, pause on
// minimise or focus loss, size), and keeps to the application's target frame rate.
// Rendering draws into it once the renderer is added.
#include <memory>
#include <string>

#include "engine/core/Module.h"

struct SDL_Window;

namespace engine {

class Window final : public Module {
 public:
  // Null (and a warning) when no display can be opened.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height);
  ~Window() override;

  SDL_Window* Handle() const { return window_; }
  void BeginFrame() override;
  void EndFrame() override;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  bool paused_ = false;
  uint64_t frameStart_ = 0;
};

}  // namespace engine
