#pragma once
// The desktop window on SDL2: pumps its events into the engine (quit, pause on
// minimise or focus loss, size), and keeps to the application's target frame rate.
// It owns the OpenGL 3.3 core context, current on the main thread from Open to the
// end; the renderer draws into its back buffer and EndFrame presents it.
#include <memory>
#include <string>

#include "engine/core/Module.h"

struct SDL_Window;

namespace engine {

class Window final : public Module {
 public:
  // Null (and a warning) when no display, window or GL context can be had.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height);
  ~Window() override;

  SDL_Window* Handle() const { return window_; }
  void BeginFrame() override;
  void EndFrame() override;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool paused_ = false;
  uint64_t frameStart_ = 0;
};

}  // namespace engine
