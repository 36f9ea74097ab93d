/*
 * Keeps the loaded scenes and carries out queued loads and unloads. LoadScene and UnloadSceneAsync
 * merely append to pending_; ProcessPending later takes the whole queue and works through it in
 * order. A load finds its builder, makes an empty scene, fills it inside an engine batch and then
 * tells the listeners. The persistent scene is held apart from scenes_, so no unload here reaches
 * it.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", 0)) {
  persistent_->loaded_ = true;
}

void SceneManager::RegisterScene(const std::string& name, std::function<void(Scene&)> build) {
  for (auto& [n, b] : registered_)
    if (n == name) {
      // Registering a name again replaces its builder, so each name has one entry.
      b = std::move(build);
      return;
    }
  registered_.emplace_back(name, std::move(build));
}

bool SceneManager::HasScene(const std::string& name) const {
  for (const auto& [n, b] : registered_)
    if (n == name) return true;
  // The null scene asks the loader whether the name exists without building anything.
  return loader_ && loader_(name, nullptr);
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
  pending_.push_back({Operation::Load, name, mode, -1});
}

void SceneManager::UnloadSceneAsync(const std::string& name) {
  pending_.push_back({Operation::Unload, name, LoadSceneMode::Additive, -1});
}

void SceneManager::UnloadSceneAsync(Scene* scene) {
  if (scene != nullptr) pending_.push_back({Operation::Unload, scene->Name(), LoadSceneMode::Additive, scene->Handle()});
}

Scene* SceneManager::GetSceneAt(int index) const {
  if (index < 0 || index >= SceneCount()) return nullptr;
  return scenes_[index].get();
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  for (const auto& s : scenes_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

Scene* SceneManager::ActiveScene() const { return active_; }

std::vector<Scene*> SceneManager::AllScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes_) out.push_back(s.get());
  out.push_back(persistent_.get());
  return out;
}

void SceneManager::AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> listener) {
  loadedListeners_.push_back(std::move(listener));
}

void SceneManager::AddSceneUnloaded(std::function<void(const std::string&)> listener) {
  unloadedListeners_.push_back(std::move(listener));
}

Scene* SceneManager::CreateScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
  Scene* s = scenes_.back().get();
  s->loaded_ = true;
  if (active_ == nullptr) active_ = s;
  return s;
}

void SceneManager::UnloadNow(Engine& engine, Scene* scene) {
  // Copied because the scene, and its name with it, is destroyed before the listeners run.
  std::string name = scene->Name();
  scene->unloading_ = true;
  // Objects are torn down while the scene still owns them; clearing roots_ afterwards frees them.
  // The loop walks a copy of the root list.
  for (GameObject* root : scene->GetRootGameObjects()) engine.TearDownObject(*root);
  scene->roots_.clear();
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == scene; });
  if (it != scenes_.end()) scenes_.erase(it);
  if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
  for (auto& l : unloadedListeners_) l(name);
}

void SceneManager::ProcessPending(Engine& engine) {
  // Operations queued while these run (by Awake / OnEnable of new objects) wait for
  // the next frame, as they would on a phone.
  std::vector<Operation> ops;
  ops.swap(pending_);
  for (const Operation& op : ops) {
    if (op.kind == Operation::Unload) {
      // Matches are collected first because UnloadNow erases from scenes_, which would break a
      // loop over it. A handle of -1 matches by name alone.
      std::vector<Scene*> matches;
      for (const auto& s : scenes_)
        if (s->Name() == op.name && (op.handle < 0 || s->Handle() == op.handle)) matches.push_back(s.get());
      for (Scene* s : matches) UnloadNow(engine, s);
      continue;
    }
    const std::function<void(Scene&)>* build = nullptr;
    for (const auto& [n, b] : registered_)
      if (n == op.name) build = &b;
    // Checked before anything is unloaded, so an unknown name leaves the present scenes in place.
    if (build == nullptr && !(loader_ && loader_(op.name, nullptr))) {
      Log::Error("Scene '" + op.name + "' couldn't be loaded: no scene of that name");
      continue;
    }
    if (op.mode == LoadSceneMode::Single) {
      while (!scenes_.empty()) UnloadNow(engine, scenes_.back().get());
    }
    Scene* scene = CreateScene(op.name);
    if (op.mode == LoadSceneMode::Single) active_ = scene;
    // Read after a Single load has made the new scene active, so restoring it keeps the new scene;
    // after an Additive load it brings back the earlier one.
    Scene* previousActive = active_;
    active_ = scene;  // objects the builder creates land in the new scene
    engine.BeginBatch();
    bool ok = true;
    if (build != nullptr)
      (*build)(*scene);
    else
      ok = loader_(op.name, scene);
    active_ = previousActive;
    // A scene file that fails part way keeps what it built; the loader has said why.
    (void)ok;
    engine.EndBatch();
    for (auto& l : loadedListeners_) l(*scene, op.mode);
  }
}

}  // namespace engine
