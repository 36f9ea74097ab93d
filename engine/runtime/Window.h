#pragma once
// The desktop window on SDL2: pumps its events into the engine (quit, pause while
// minimised or out of focus, size), and keeps to the application's target frame rate.
// It owns the OpenGL 3.3 core context, current on the main thread from Open to the
// end; the renderer draws into its back buffer and EndFrame presents it.
//
// Every event goes to the observer (if set), then to the debug overlay, then to the
// input module unless the overlay keeps it (the pointer is over one of its windows).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Module.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Window final : public Module {
 public:
  // Null (and a warning) when no display, window or GL context can be had. The window
  // is resizable; the caller picks its first size (the game opens 540 x 960).
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height);
  ~Window() override;

  SDL_Window* Handle() const { return window_; }
  // Sees every SDL event the window pumps, before anybody else.
  void SetEventObserver(std::function<void(const SDL_Event&)> observer) { observer_ = std::move(observer); }
  // Drawable size in pixels (more than the window's size on a high-density display).
  // The screen is all of it, or its centred 9:16 part when it is wider than that
  // (Screen::FitWindow).
  int DrawableWidth() const;
  int DrawableHeight() const;

  // Off: no waiting between frames, whatever the target frame rate. Runs on the fixed
  // clock never wait.
  void SetFramePacing(bool on) { pacing_ = on; }

  void BeginFrame() override;
  void EndFrame() override;

 private:
  Window() = default;
  void SyncScreenSize();
  void SetPaused(bool paused);
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  std::function<void(const SDL_Event&)> observer_;
  bool minimised_ = false;
  bool focused_ = true;
  bool paused_ = false;
  bool sizeKnown_ = false;
  bool pacing_ = true;
  uint64_t frameStart_ = 0;
};

}  // namespace engine
