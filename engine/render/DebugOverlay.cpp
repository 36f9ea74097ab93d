#include "engine/render/DebugOverlay.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui/imgui.h>

#include "engine/core/Log.h"

// The back ends' entry points, as imgui_impl_sdl.h and imgui_impl_opengl3.h of the
// packaged Dear ImGui declare them. Those headers include "imgui.h" as a sibling of
// their own folder, which only resolves with /usr/include/imgui on the include path;
// declaring the handful we call keeps the module's include path as it is.
bool ImGui_ImplSDL2_InitForOpenGL(SDL_Window* window, void* sdl_gl_context);
void ImGui_ImplSDL2_Shutdown();
void ImGui_ImplSDL2_NewFrame();
bool ImGui_ImplSDL2_ProcessEvent(const SDL_Event* event);
bool ImGui_ImplOpenGL3_Init(const char* glsl_version);
void ImGui_ImplOpenGL3_Shutdown();
void ImGui_ImplOpenGL3_NewFrame();
void ImGui_ImplOpenGL3_RenderDrawData(ImDrawData* draw_data);

namespace engine {
namespace {
DebugOverlay* g_current = nullptr;
}  // namespace

std::unique_ptr<DebugOverlay> DebugOverlay::Create() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  if (window == nullptr || context == nullptr) {
    Log::Warning("debug overlay: no GL context");
    return nullptr;
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in whatever folder the game runs from
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
    Log::Warning("debug overlay: the SDL back end did not start");
    ImGui::DestroyContext();
    return nullptr;
  }
  // Desktop GL 3.3 core, as the window asks for; GLES would want "#version 300 es".
  if (!ImGui_ImplOpenGL3_Init(epoxy_is_desktop_gl() ? "#version 330 core" : "#version 300 es")) {
    Log::Warning("debug overlay: the OpenGL back end did not start");
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return nullptr;
  }
  auto overlay = std::unique_ptr<DebugOverlay>(new DebugOverlay());
  g_current = overlay.get();
  return overlay;
}

DebugOverlay::~DebugOverlay() {
  if (g_current == this) g_current = nullptr;
  if (inFrame_) ImGui::EndFrame();
  // The GL back end frees its objects only while the context is there.
  if (SDL_GL_GetCurrentContext() != nullptr) ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

DebugOverlay* DebugOverlay::Current() { return g_current; }

bool DebugOverlay::HandleEvent(const SDL_Event& event) {
  if (g_current == nullptr) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void DebugOverlay::BeginFrame() {
  if (inFrame_) ImGui::EndFrame();  // a frame that was never drawn
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  inFrame_ = true;
  hasFrame_ = false;
}

int DebugOverlay::EndFrame(int width, int height) {
  drawCalls_ = 0;
  if (!inFrame_) return 0;
  ImGui::Render();
  inFrame_ = false;
  hasFrame_ = true;
  return drawCalls_ = Draw(width, height);
}

int DebugOverlay::Redraw(int width, int height) {
  if (!hasFrame_ || inFrame_) return 0;
  return Draw(width, height);
}

int DebugOverlay::Draw(int width, int height) {
  ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr || !data->Valid || data->TotalVtxCount == 0) return 0;
  glViewport(0, 0, width, height);
  ImGui_ImplOpenGL3_RenderDrawData(data);
  int commands = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
  return commands;
}

}  // namespace engine
