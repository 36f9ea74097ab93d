/*
 * Hooks the button's click at start; a click clears the user data, then loads the active scene
 * again by name.
 */
#include "game/devtools/MyGameManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"

KA_REGISTER_COMPONENT(MyGameManager)

void MyGameManager::Start() {
  engine::Button* button = DebugResetButton.Get();
  if (button == nullptr) return;
  // The button may keep its listener longer than this component lives, so the lambda holds a
  // handle and asks it at each click.
  engine::Ref<MyGameManager> self(this);
  button->OnClick().AddListener([self] {
    if (MyGameManager* manager = self.Get()) manager->DebugReset();
  });
}

void MyGameManager::DebugReset() {
  engine::Log::Info("DebugReset");
  Profile::ClearUserData();
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return;
  if (const engine::Scene* active = engine->Scenes().ActiveScene()) {
    const std::string name = active->Name();
    engine->Scenes().LoadScene(name);
  }
}
