#pragma once
// The immediate-mode debug overlay on Dear ImGui (its SDL2 and OpenGL 3 back ends).
// The renderer makes one with its GL context: the ImGui frame opens at the end of the
// renderer's Render step, so components may call ImGui:: functions from OnGUI, and is
// drawn over everything in AfterGui. A frame in which nobody drew anything draws nothing.
// The window hands it every SDL event first.
//
// It has the whole window, also where a wide window's bars flank the game's strip:
// ImGui's SDL back end reads the pointer in window points, and a panel in a bar hides
// nothing of the game.
#include <memory>

union SDL_Event;

namespace engine {

class DebugOverlay {
 public:
  // Null (and a warning) without a current GL context, or when a back end fails.
  static std::unique_ptr<DebugOverlay> Create();
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  // The overlay of the running renderer, or null.
  static DebugOverlay* Current();
  // Gives `event` to the current overlay, if any. True when the overlay keeps it: a
  // press, motion, wheel or key while the pointer or keyboard is over one of its
  // windows. Releases are never kept, so nothing the game pressed stays held.
  static bool HandleEvent(const SDL_Event& event);

  void BeginFrame();
  // Ends the frame begun last and draws it over the current framebuffer, `width` x
  // `height` pixels; returns its draw commands (0 when nothing was drawn).
  int EndFrame(int width, int height);
  // Draws the last finished frame again (a capture redraws the whole picture).
  int Redraw(int width, int height);
  int DrawCalls() const { return drawCalls_; }

 private:
  DebugOverlay() = default;
  int Draw(int width, int height);
  bool inFrame_ = false;
  bool hasFrame_ = false;
  int drawCalls_ = 0;
};

}  // namespace engine
