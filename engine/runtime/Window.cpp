#include "engine/runtime/Window.h"

#include <string>

#include <SDL.h>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/DebugOverlay.h"

namespace engine {

namespace {
constexpr float kPhoneDpi = 480.0f;
constexpr float kPhoneWidth = 1080.0f;
}  // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(std::string("no display (") + SDL_GetError() + ")");
    return nullptr;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window nobody can
  // see is no window, unless the caller asked for that driver by name.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && (asked == nullptr || driver != asked)) {
    Log::Warning("no display (only the '" + driver + "' video driver is available)");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  // OpenGL 3.3 core; the renderer's shaders also build on GLES 3.0 for phones.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w == nullptr) {
    Log::Warning(std::string("no window (") + SDL_GetError() + ")");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(w);
  if (context == nullptr) {
    Log::Warning(std::string("no OpenGL 3.3 context (") + SDL_GetError() + ")");
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return nullptr;
  }
  SDL_GL_MakeCurrent(w, context);
  // The frame loop keeps to the target frame rate itself.
  SDL_GL_SetSwapInterval(0);
  auto window = std::unique_ptr<Window>(new Window());
  window->window_ = w;
  window->context_ = context;
  window->SyncScreenSize();
  return window;
}

Window::~Window() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

int Window::DrawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::DrawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void Window::SyncScreenSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w > 0 && h > 0) Screen::FitWindow(w, h);
  // The window plays a phone whose screen it is: the game's strip is as many density
  // units wide as a 1080-pixel phone at 480 dpi, whatever the monitor's own density,
  // so what is sized in density units (the banner) keeps its share of the screen.
  if (Screen::Width() > 0) Screen::SetDpi(kPhoneDpi * static_cast<float>(Screen::Width()) / kPhoneWidth);
}

void Window::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (Engine* engine = Engine::Current()) engine->SetApplicationPaused(paused);
}

void Window::BeginFrame() {
  frameStart_ = SDL_GetPerformanceCounter();
  // The engine starts with the size it was configured with; the screen is what the
  // window really has (a high-density display doubles it).
  if (!sizeKnown_) {
    sizeKnown_ = true;
    SyncScreenSize();
  }
  Engine* engine = Engine::Current();
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (observer_) observer_(e);
    const bool kept = DebugOverlay::HandleEvent(e);
    if (!kept)
      if (Input* input = Input::Current()) input->HandleSdlEvent(e);
    if (e.type == SDL_QUIT) {
      if (engine != nullptr) engine->RequestQuit();
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: SyncScreenSize(); break;
        default: break;
      }
      // The game is paused while nobody can play it, as a phone pauses an app in the background.
      SetPaused(minimised_ || !focused_);
    }
  }
}

void Window::EndFrame() {
  // The renderer drew into the back buffer during Render and AfterGui.
  SDL_GL_SwapWindow(window_);
  Engine* engine = Engine::Current();
  if (!pacing_ || (engine != nullptr && engine->FixedClock())) return;
  // Zero or less asks for the platform's default: 60, as on phones.
  int fps = Application::TargetFrameRate();
  if (fps <= 0) fps = 60;
  const double frame = static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  const double wait = 1.0 / fps - frame;
  if (wait > 0.0005) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
}

}  // namespace engine
