#pragma once
// Scenes by name. Loads and unloads are queued and done at the end of the frame, in
// call order, after the frame's deferred destroys.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class Engine;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
 public:
  // Builds the contents of `scene` from the scene of that name, or with a null scene
  // only tells whether such a scene exists. Returns false when it has none.
  using SceneBuilder = std::function<bool(const std::string& name, Scene* scene)>;

  // A scene built by code; takes precedence over the file loader.
  void RegisterScene(const std::string& name, std::function<void(Scene&)> build);
  // Fallback for names not registered (the scene file loader).
  void SetSceneLoader(SceneBuilder loader) { loader_ = std::move(loader); }
  bool HasScene(const std::string& name) const;

  // Single replaces every loaded scene (objects kept across loads survive).
  void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  // Unloads every loaded scene of that name; not loaded: nothing happens.
  void UnloadSceneAsync(const std::string& name);
  void UnloadSceneAsync(Scene* scene);

  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  Scene* GetSceneAt(int index) const;
  Scene* GetSceneByName(const std::string& name) const;
  Scene* ActiveScene() const;
  void SetActiveScene(Scene* scene) { active_ = scene; }
  // The scene of objects kept across loads; not counted in SceneCount.
  Scene& PersistentScene() { return *persistent_; }
  const Scene& PersistentScene() const { return *persistent_; }
  // All loaded scenes and the persistent one, in that order.
  std::vector<Scene*> AllScenes() const;

  // Called after a scene has been built and its objects woken.
  void AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> listener);
  void AddSceneUnloaded(std::function<void(const std::string&)> listener);
  bool HasPendingOperations() const { return !pending_.empty(); }

 private:
  friend class Engine;
  struct Operation {
    enum Kind { Load, Unload } kind;
    std::string name;
    LoadSceneMode mode;
    int handle;  // for unload by scene, else -1
  };
  SceneManager();
  void ProcessPending(Engine& engine);
  Scene* CreateScene(const std::string& name);
  void UnloadNow(Engine& engine, Scene* scene);

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  int nextHandle_ = 1;
  std::vector<Operation> pending_;
  std::vector<std::pair<std::string, std::function<void(Scene&)>>> registered_;
  SceneBuilder loader_;
  std::vector<std::function<void(Scene&, LoadSceneMode)>> loadedListeners_;
  std::vector<std::function<void(const std::string&)>> unloadedListeners_;
};

}  // namespace engine
