/*
 * Update smooths the frame time even while the read-out is off; OnGUI draws it as bare text and
 * places the two buttons in the bottom corners of the game's area. A press goes through StepLevel,
 * which changes the profile first and then asks for the match scene to be reloaded.
 */
#include "game/devtools/GameDebug.h"

#include <imgui/imgui.h>

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"

KA_REGISTER_COMPONENT(GameDebug)

namespace {

constexpr float kButtonFontSize = 50;
const ImVec2 kButtonSize{150, 70};
constexpr ImGuiWindowFlags kBareWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;

// One button alone in a window without a frame, its corner `pivot` at `corner`.
bool CornerButton(const char* id, const char* label, ImVec2 corner, ImVec2 pivot) {
  // The pivot says which point of the window lands on `corner`: (1, 1) hangs it by its bottom
  // right, so it grows inward whatever its size.
  ImGui::SetNextWindowPos(corner, ImGuiCond_Always, pivot);
  bool pressed = false;
  if (ImGui::Begin(id, nullptr, kBareWindow)) {
    // Against the font's own size: the window's scale from the last frame is already in
    // GetFontSize().
    ImGui::SetWindowFontScale(kButtonFontSize / ImGui::GetFont()->FontSize);
    pressed = ImGui::Button(label, kButtonSize);
  }
  ImGui::End();
  return pressed;
}

}  // namespace

std::string GameDebug::ReadOut(float deltaTime) {
  char text[64];
  // 0.02 s reads "20.0 ms (50 fps)"; a frame time of 0 shows 0 fps instead of dividing by zero.
  std::snprintf(text, sizeof text, "%.1f ms (%.0f fps)", deltaTime * 1000.0f, deltaTime > 0 ? 1.0f / deltaTime : 0.0f);
  return text;
}

void GameDebug::StepLevel(int by) {
  Profile* profile = Profile::Instance();
  if (profile == nullptr) return;
  profile->data.level += by;
  // Marks the changed level for saving. This happens even when no SceneMaster exists to restart
  // the match.
  profile->needSave = true;
  if (SceneMaster* scenes = SceneMaster::Instance()) scenes->ReloadScene(SceneID::Gameplay);
}

// Each frame closes a tenth of the gap. Starting from 0 with steady 20 ms frames it reads 2, then
// 3.8, so the first moments show too low a time.
void GameDebug::Update() { deltaTime += (engine::Time::UnscaledDeltaTime() - deltaTime) * 0.1f; }

void GameDebug::OnGUI() {
  if (!debug) return;
  // The game's part of the window, in the overlay's top-left coordinates.
  const float left = static_cast<float>(engine::Screen::ViewportX());
  // The viewport's y counts from the window's bottom, the overlay's from its top. In a window 1000
  // high, a viewport at y 50 and 800 high starts at 150.
  const float top = static_cast<float>(engine::Screen::WindowHeight() - engine::Screen::ViewportY() - engine::Screen::Height());
  const float width = static_cast<float>(engine::Screen::Width());
  const float bottom = top + static_cast<float>(engine::Screen::Height());
  // Two percent of the height in whole pixels: 1080 gives 21.
  const float fontSize = static_cast<float>(engine::Screen::Height() * 2 / 100);
  const std::string text = ReadOut(deltaTime);
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  draw->PushClipRect(ImVec2(left, top), ImVec2(left + width, top + fontSize), true);
  draw->AddText(ImGui::GetFont(), fontSize, ImVec2(left, top), ImGui::GetColorU32(ImVec4(0, 0, 0.5f, 1)), text.c_str());
  draw->PopClipRect();
  if (CornerButton("##GameDebugNext", "Next", ImVec2(left + width, bottom), ImVec2(1, 1))) Next();
  if (CornerButton("##GameDebugPrev", "Prev", ImVec2(left, bottom), ImVec2(0, 1))) Prev();
}
