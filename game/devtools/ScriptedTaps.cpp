/*
 * Works through the paths in order, one at a time. Each update looks the current target up afresh
 * and checks that it is active, has a rect and can be reached at its centre; a failed check
 * restarts the wait. A path that never passes holds up those after it.
 */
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

engine::GameObject* Find(std::string_view path) {
  for (engine::Scene* scene : engine::Scenes().AllScenes())
    if (engine::GameObject* g = scene->FindByPath(path)) return g;
  return nullptr;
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
  // A negative value means no wait is running. First reachable at 10.0, the button is tapped on
  // the first update at 10.5 or later.
  if (seenSince_ < 0) seenSince_ = now;
  if (now - seenSince_ < kSettleSeconds) return;
  engine::Log::Info("tap: " + paths[next_]);
  input->Tap(centre);
  ++next_;
  // The next button must serve a full wait of its own, even if it was reachable all along.
  seenSince_ = -1;
}
