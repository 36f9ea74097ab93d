#pragma once
// The frame loop and the owner of all scenes. One engine is current at a time; tests
// build one per test. Order within a frame:
//   main-thread queue, BeginFrame (input) -> fixed steps (accumulated scaled time; each:
//   FixedUpdate, FixedStep: physics and its notices) -> Update -> routines ->
//   AfterRoutines (tweens) -> LateUpdate -> Render -> OnGUI -> end-of-frame routines ->
//   EndFrame -> deferred destroys -> scene loads and unloads -> orderly quit if asked.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <list>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Module.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {

struct EngineConfig {
  bool headless = true;
  // Every frame lasts exactly 1/60 s, as in headless runs, instead of the real time
  // it took. Unset, it follows `headless`; a windowed run may ask for it so that its
  // frame N is the same frame every time (screenshots of a scripted run).
  std::optional<bool> fixedClock;
  std::filesystem::path dataDir;  // must be set by the caller
  uint64_t seed = 1;
  std::string version = "0.0.0";
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 480;
};

class Engine {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;
  static constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;
  // A long frame is cut to this much game time, so a stall does not run a storm of steps.
  static constexpr double kMaxFrameSeconds = 1.0 / 3.0;

  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Null when no engine is running.
  static Engine* Current();

  // Modules get their hooks in the order added; the engine owns them.
  template <class M>
  M& AddModule(std::unique_ptr<M> module) {
    M& ref = *module;
    modules_.push_back(std::move(module));
    return ref;
  }
  template <class M>
  M* FindModule() const {
    for (const auto& m : modules_)
      if (auto* found = dynamic_cast<M*>(m.get())) return found;
    return nullptr;
  }

  void RunFrame();
  void RunFrames(int count);
  // Whole frames covering `seconds` of unscaled time.
  void RunSeconds(double seconds);
  // Runs frames until `done` holds or `maxFrames` ran; true when it held.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);

  SceneManager& Scenes() { return scenes_; }
  const EngineConfig& Config() const { return config_; }
  bool Headless() const { return config_.headless; }
  bool FixedClock() const { return config_.fixedClock.value_or(config_.headless); }

  // Deferred to the end of the frame.
  void Destroy(Object* object);
  void DontDestroyOnLoad(GameObject* object);
  // While a batch is open, new components are not woken; closing it wakes every
  // object created meanwhile (so references between them are set before Awake).
  void BeginBatch();
  void EndBatch();

  // First component of type T on an object in a loaded scene (persistent one included).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Scene* s : scenes_.AllScenes())
      for (GameObject* root : s->GetRootGameObjects())
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Scene* s : scenes_.AllScenes())
      for (GameObject* root : s->GetRootGameObjects())
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }
  GameObject* FindGameObject(std::string_view name) const;

  // Pause notice (OnApplicationPause) to every component, then to modules.
  void SetApplicationPaused(bool paused);
  // Orderly quit now: OnApplicationQuit to every component, then to modules; then
  // every scene is torn down. The engine stops running frames.
  void Quit();
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  bool HasQuit() const { return hasQuit_; }

  // Per-process statics of the game (singleton instances and flags) are reset when
  // an engine starts, so every engine lifetime behaves like a fresh process.
  static void AddStaticReset(std::function<void()> reset);

  // --- internal, used by components, routines and the time functions ---
  struct Clock {
    double time = 0, unscaledTime = 0, fixedTime = 0, realtime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    double accumulator = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    std::chrono::steady_clock::time_point start, last;
  };
  Clock& GetClock() { return clock_; }
  // Replays: everything of the clock that later frames build on, so that a match played
  // again alone reads the very times (floats included) it read inside a long run.
  struct ClockState {
    double time = 0, unscaledTime = 0, fixedTime = 0, realtime = 0, accumulator = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    int64_t frameCount = 0;
  };
  ClockState SaveClock() const;
  void RestoreClock(const ClockState& state);
  // Replays: each coming frame's real length and real time since start-up come from
  // `source` while it returns true, in place of the steady or fixed clock (a windowed
  // match is replayed frame by frame as it was timed). Empty: the clock again.
  using FrameTimeSource = std::function<bool(double& seconds, double& realtime)>;
  void SetFrameTimeSource(FrameTimeSource source);
  // The coming frame's length and the real time since start-up by the steady clock, as
  // a window's frames are timed (a frame-time source that only notes them reads this).
  void ReadRealClock(double& seconds, double& realtime);
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(const Component* owner);
  void StopRoutinesOfObject(const GameObject* object);
  size_t RunningRoutineCount() const;
  void OnComponentAttached(Component* c);
  void NotifyActivation(GameObject& object, bool nowActive);
  void SetComponentEnabled(Component* c, bool enabled);
  bool InBatch() const { return batchDepth_ > 0; }
  bool InEndOfFramePass() const { return inEndOfFramePass_; }
  void WakeTree(GameObject& root);
  void TearDownObject(GameObject& object);
  void DestroyNow(GameObject* object);

 private:
  struct RoutineEntry {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    uint64_t parent = 0;  // routine waiting for this one
    bool running = false;
    bool done = false;
  };

  void AdvanceClock();
  void RunPendingStarts();
  template <class F>
  void ForEachTicking(int kind, F&& call);
  void Unlist(Component* c);
  void RunRoutines(bool endOfFrame);
  bool IsReady(RoutineEntry& entry, bool endOfFrame);
  void Resume(RoutineEntry& entry);
  void SweepRoutines();
  void FinishRoutine(RoutineEntry& entry);
  void StartChild(RoutineEntry& parent);
  RoutineEntry* FindRoutine(uint64_t id);
  void ProcessDestroys();
  void CompactTicking();
  void Wake(Component* c);
  void NotifyAll(const std::function<void(Component&)>& call);

  EngineConfig config_;
  Clock clock_;
  SceneManager scenes_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Component*> ticking_;  // awakened components, by wake order; null = gone
  // The same, split by the frame calls they have work in (Component::FrameCall bits).
  std::vector<Component*> calls_[Component::kFrameCallKinds];
  std::vector<Ref<Component>> pendingStart_;
  // RunPendingStarts' working lists, kept so that a steady frame allocates nothing.
  std::vector<Ref<Component>> startNow_, startLater_;
  std::vector<Ref<Object>> pendingDestroy_;
  std::vector<Ref<GameObject>> batchRoots_;
  std::list<RoutineEntry> routines_;  // stable addresses while routines start routines
  int routinePassDepth_ = 0;
  bool inEndOfFramePass_ = false;
  uint64_t nextRoutineId_ = 1;
  int batchDepth_ = 0;
  bool quitRequested_ = false;
  bool hasQuit_ = false;
  bool tickingDirty_ = false;
  Engine* previous_ = nullptr;
  FrameTimeSource frameTimeSource_;
};

// Shorthand for the current engine's scene manager and destroy.
SceneManager& Scenes();
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
