/*
 * Detects change by comparing the created-object count, then the ordered scene handles, with
 * copies refreshed only when the answer is true.
 */
#include "engine/render/SceneWatch.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {

bool SceneWatch::Changed() {
  Engine* engine = Engine::Current();
  bool changed = !looked_ || detail::CreatedObjectCount() != created_;
  if (!changed && engine != nullptr) {
    const SceneManager& scenes = engine->Scenes();
    changed = static_cast<size_t>(scenes.SceneCount()) != handles_.size();
    // The sizes already match here, so the index stays in range; order counts, so handles {3, 5}
    // becoming {5, 3} is a change.
    for (int i = 0; !changed && i < scenes.SceneCount(); ++i)
      changed = scenes.GetSceneAt(i)->Handle() != handles_[static_cast<size_t>(i)];
  }
  if (!changed) return false;
  looked_ = true;
  created_ = detail::CreatedObjectCount();
  handles_.clear();
  // Without an engine the list stays empty, so an engine with scenes loaded later differs in size.
  if (engine != nullptr) {
    const SceneManager& scenes = engine->Scenes();
    for (int i = 0; i < scenes.SceneCount(); ++i) handles_.push_back(scenes.GetSceneAt(i)->Handle());
  }
  return true;
}

}  // namespace engine
