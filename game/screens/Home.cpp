#include "game/screens/Home.h"

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Boot.h"
#include "game/foundation/SceneMaster.h"

KA_REGISTER_COMPONENT(Home)

void Home::Awake() {
  // A build started straight in the home scene still gets the boot scene.
  if (!GameManager::Initialized()) engine::Scenes().LoadScene(SceneName(SceneID::Main), engine::LoadSceneMode::Additive);
}
