/*
 * Update follows the toggle key and the frame time every frame, shown or not, so the average is
 * already settled when the panel opens. OnGUI only reads that state and whatever renderer, engine
 * and match exist at the moment, leaving out the lines of those that do not.
 */
#include "game/devtools/DebugPanel.h"

#include <imgui/imgui.h>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(DebugPanel)

void DebugPanel::Update() {
  const engine::Input* input = engine::Input::Current();
  const bool down = input != nullptr && input->IsPressed(kToggleKey);
  // Only the change from up to down toggles, so holding the key does not make the panel flicker.
  if (down && !keyWasDown_) shown_ = !shown_;
  keyWasDown_ = down;
  const float ms = engine::Time::UnscaledDeltaTime() * 1000.0f;
  // The first frame sets the average outright; later ones move it by a twentieth. From 16 ms, a
  // single 36 ms frame gives 17 ms.
  smoothedFrameMs_ = smoothedFrameMs_ == 0 ? ms : smoothedFrameMs_ * 0.95f + ms * 0.05f;
}

void DebugPanel::OnGUI() {
  if (!shown_) return;
  // Top right of the game, clear of the HOME button in the top left corner.
  const float right = static_cast<float>(engine::Screen::ViewportX() + engine::Screen::Width()) - 8.0f;
  ImGui::SetNextWindowPos(ImVec2(right, 8), ImGuiCond_FirstUseEver, ImVec2(1, 0));
  ImGui::SetNextWindowBgAlpha(0.75f);
  // Begin clears shown_ when the window's close button is clicked. It returns false for a
  // collapsed window, and End must be called even then.
  if (!ImGui::Begin("Knockabout", &shown_, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::End();
    return;
  }
  ImGui::Text("frame %.2f ms (%.0f fps)", smoothedFrameMs_, smoothedFrameMs_ > 0 ? 1000.0f / smoothedFrameMs_ : 0.0f);
  if (const engine::Renderer* r = engine::Renderer::Current())
    ImGui::Text("draw calls: %d scene, %d UI; %d cameras", r->DrawCalls(), r->UiDrawCalls(), r->DrawnCameras());
  if (engine::Engine* e = engine::Engine::Current()) {
    std::string scenes;
    for (engine::Scene* s : e->Scenes().AllScenes()) scenes += (scenes.empty() ? "" : ", ") + s->Name();
    ImGui::Text("scenes: %s", scenes.c_str());
  }
  if (const Gameplay* match = Gameplay::Instance()) {
    // Indexed by the numeric value of the match state, so this list must keep the order and length
    // of that enum.
    static constexpr const char* kStates[] = {"none", "warm-up", "play", "end"};
    ImGui::Separator();
    ImGui::Text("%s: %s", match->levelName.c_str(), kStates[static_cast<int>(match->CurrentState())]);
    for (const auto& ref : match->characters) {
      const CharacterBase* c = ref.Get();
      if (c == nullptr) continue;
      ImGui::Text("%-12s hp %.2f %s%s", c->gameObject().Name().c_str(), c->Health(), c->Standing() ? "up" : "down",
                  c->isPlayer ? "  (player)" : "");
    }
  }
  ImGui::End();
}
