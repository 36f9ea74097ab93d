#include "game/devtools/ScriptedTaps.h"

#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

KA_REGISTER_COMPONENT(ScriptedTaps)

namespace {

engine::GameObject* FindInScene(engine::Scene& scene, std::string_view root, std::string_view rest) {
  for (engine::GameObject* g : scene.GetRootGameObjects()) {
    if (g->Name() != root) continue;
    if (rest.empty()) return g;
    if (engine::Transform* t = g->transform().Find(rest)) return &t->gameObject();
  }
  return nullptr;
}

engine::GameObject* Find(std::string_view path) {
  const size_t slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  engine::SceneManager& scenes = engine::Scenes();
  for (engine::Scene* scene : scenes.AllScenes())
    if (engine::GameObject* g = FindInScene(*scene, root, rest)) return g;
  return FindInScene(scenes.PersistentScene(), root, rest);
}

}  // namespace

void ScriptedTaps::Update() {
  if (next_ >= paths.size()) return;
  engine::Input* input = engine::Input::Current();
  engine::GameObject* target = Find(paths[next_]);
  const engine::RectTransform* rt = target != nullptr ? target->GetComponent<engine::RectTransform>() : nullptr;
  const double now = engine::Time::RealtimeSinceStartup();
  if (input == nullptr || rt == nullptr || !target->ActiveInHierarchy()) {
    seenSince_ = -1;
    return;
  }
  const engine::Vector2 centre = engine::UiLayout::ScreenRect(*rt).Center();
  if (!engine::UiLayout::TapReaches(centre, *target)) {
    seenSince_ = -1;
    return;
  }
  if (seenSince_ < 0) seenSince_ = now;
  if (now - seenSince_ < kSettleSeconds) return;
  engine::Log::Info("tap: " + paths[next_]);
  input->Tap(centre);
  ++next_;
  seenSince_ = -1;
}
