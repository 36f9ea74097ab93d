/*
 * Drives the game frame by frame: RunFrame advances the clock, runs starts, fixed steps, updates,
 * routines and rendering, and then carries out the queued destroys and scene changes. Components
 * enter through Wake, which appends them to lists walked by index; one that is destroyed leaves a
 * null slot until CompactTicking, so callbacks may add or remove components during a walk. Destroy
 * only queues, and ProcessDestroys does the teardown. Routines share one list, and its finished
 * entries are swept once no resume, stop or pass is still on the stack.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Application.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"

namespace engine {

namespace detail {
void ResetApplicationState(const EngineConfig& config);
void SetApplicationQuitting();
}  // namespace detail

namespace {
Engine* g_current = nullptr;

// A function-local static is built on first use, so a reset can be registered from another file's
// static initialiser whatever the initialisation order.
std::vector<std::function<void()>>& StaticResets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

Engine* Engine::Current() { return g_current; }

void Engine::AddStaticReset(std::function<void()> reset) { StaticResets().push_back(std::move(reset)); }

// Both need a current engine, since the pointer is used without a test.
SceneManager& Scenes() { return Engine::Current()->Scenes(); }
void DontDestroyOnLoad(GameObject* object) { Engine::Current()->DontDestroyOnLoad(object); }

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  // Engines nest: the destructor makes the previous one current again, so they must be destroyed
  // in reverse order of construction.
  previous_ = g_current;
  g_current = this;
  // Resets run with this engine already current, but before the application state, layers and
  // random seed are set and before any scene is created.
  for (auto& reset : StaticResets()) reset();
  detail::ResetApplicationState(config_);
  Layers::ResetToDefaults();
  Random::InitState(config_.seed);
  clock_.start = clock_.last = std::chrono::steady_clock::now();
  // There is always an active scene for new objects until a scene is loaded.
  scenes_.CreateScene("");
}

// Scenes and persistent objects go first, while this engine is still current and its modules
// exist, because their OnDisable and OnDestroy may use both. Modules then go in reverse order of
// their place in the list.
Engine::~Engine() {
  while (scenes_.SceneCount() > 0) scenes_.UnloadNow(*this, scenes_.GetSceneAt(scenes_.SceneCount() - 1));
  for (GameObject* root : scenes_.persistent_->GetRootGameObjects()) TearDownObject(*root);
  scenes_.persistent_->roots_.clear();
  // An entry owns its coroutine frame, so a frame still suspended here has to be destroyed by
  // hand.
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  while (!modules_.empty()) modules_.pop_back();
  g_current = previous_;
}

// --- frame loop ---

void Engine::ReadRealClock(double& seconds, double& realtime) {
  auto now = std::chrono::steady_clock::now();
  seconds = std::chrono::duration<double>(now - clock_.last).count();
  clock_.last = now;
  realtime = std::chrono::duration<double>(now - clock_.start).count();
  // The first frame takes the nominal length, so that time spent loading between construction and
  // the first frame does not show up as a long frame.
  if (clock_.frameCount == 0) seconds = kHeadlessFrameSeconds;
}

void Engine::AdvanceClock() {
  double dt;
  // A source that returns false falls through to the fixed or real clock for that frame.
  if (double realtime = 0; frameTimeSource_ && frameTimeSource_(dt, realtime)) {
    clock_.realtime = realtime;
  } else if (FixedClock()) {
    dt = kHeadlessFrameSeconds;
    clock_.realtime += dt;
  } else {
    ReadRealClock(dt, clock_.realtime);
  }
  // After a long stall the game moves on by kMaxFrameSeconds at most, which also limits the fixed
  // steps that follow. `realtime` is not capped.
  dt = std::min(dt, kMaxFrameSeconds);
  ++clock_.frameCount;
  clock_.unscaledDeltaTime = static_cast<float>(dt);
  clock_.unscaledTime += dt;
  double scaled = dt * clock_.timeScale;
  clock_.deltaTime = static_cast<float>(scaled);
  clock_.time += scaled;
  // Fixed steps are fed from scaled time: at a time scale of 0.5 a frame of 0.02 s adds 0.01, and
  // at 0 no new steps build up.
  clock_.accumulator += scaled;
}

// `kind` is the bit position in FrameCall: 0 FixedUpdate, 1 Update, 2 LateUpdate, 3 OnGUI. Null
// slots are components unlisted since the last compaction.
template <class F>
void Engine::ForEachTicking(int kind, F&& call) {
  // By index: components woken during the walk are appended and are not started yet.
  const std::vector<Component*>& list = calls_[kind];
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c != nullptr && c->started_ && !c->destroyed_ && c->IsActiveAndEnabled()) call(*c);
  }
}

void Engine::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // The queue is swapped out before the walk because Start may wake or enable components, which
  // appends to pendingStart_.
  startNow_.clear();
  startLater_.clear();
  startNow_.swap(pendingStart_);
  for (auto& ref : startNow_) {
    Component* c = ref.Get();
    if (c == nullptr || c->destroyed_ || c->started_) continue;
    // One that is not active and enabled leaves the queue: becoming so queues it again.
    if (!c->IsActiveAndEnabled()) continue;
    // Set before the call and tested above, so a component queued twice, by being disabled and
    // enabled again before its Start, still starts once.
    c->started_ = true;
    c->Start();
  }
  // Starts that were asked for during these Start calls run at the next chance.
  for (auto& ref : pendingStart_) startLater_.push_back(ref);
  pendingStart_.swap(startLater_);
}

void Engine::RunFrame() {
  if (hasQuit_) return;
  AdvanceClock();
  MainThread::Drain();
  for (auto& m : modules_) m->BeginFrame();
  RunPendingStarts();

  const double step = kFixedDeltaTime;
  // With a step of 0.02, an accumulator of 0.05 runs two steps and carries 0.01 to the next frame.
  // The 1e-9 keeps rounding from putting off a step that is due.
  while (clock_.accumulator >= step - 1e-9) {
    clock_.accumulator -= step;
    clock_.fixedTime += step;
    clock_.inFixedStep = true;
    // Repeated for each step, so that components made in one step are started before the next one.
    RunPendingStarts();
    ForEachTicking(0, [](Component& c) { c.FixedUpdate(); });
    for (auto& m : modules_) m->FixedStep(kFixedDeltaTime);
    clock_.inFixedStep = false;
  }

  RunPendingStarts();
  ForEachTicking(1, [](Component& c) { c.Update(); });
  RunRoutines(false);
  for (auto& m : modules_) m->AfterRoutines();
  ForEachTicking(2, [](Component& c) { c.LateUpdate(); });
  if (!config_.headless) {
    for (auto& m : modules_) m->Render();
    ForEachTicking(3, [](Component& c) { c.OnGUI(); });
    for (auto& m : modules_) m->AfterGui();
  }
  RunRoutines(true);
  for (auto& m : modules_) m->EndFrame();

  // Destroys wait until here so that objects stay in memory through all the calls of the frame.
  // The second pass takes what the scene operations queued.
  ProcessDestroys();
  if (scenes_.HasPendingOperations()) {
    scenes_.ProcessPending(*this);
    ProcessDestroys();
  }
  // Slots move here, which is only possible because no list walk is in progress.
  CompactTicking();
  if (quitRequested_) Quit();
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !hasQuit_; ++i) RunFrame();
}

void Engine::RunSeconds(double seconds) {
  // Counts unscaled time, so a paused time scale does not keep the loop from ending. The 1e-9
  // avoids an extra frame when the sum falls just short.
  double end = clock_.unscaledTime + seconds - 1e-9;
  while (clock_.unscaledTime < end && !hasQuit_) RunFrame();
}

// The condition is tested before each frame and once after the last, so no frame runs if it
// already holds.
bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames && !hasQuit_; ++i) {
    if (done()) return true;
    RunFrame();
  }
  return done();
}

// --- lifecycle ---

void Engine::Wake(Component* c) {
  if (c->awakened_ || c->destroyed_) return;
  // Set before Awake runs, so a nested activation cannot wake the component twice.
  c->awakened_ = true;
  c->tickIndex_ = static_cast<int>(ticking_.size());
  ticking_.push_back(c);
  const unsigned calls = c->FrameCalls();
  c->calls_ = calls;
  for (int k = 0; k < Component::kFrameCallKinds; ++k) {
    // Calls of 10 (2 + 8) put the component in lists 1 and 3. The trigger and collision bits have
    // no list here.
    if ((calls & (1u << k)) == 0) continue;
    c->callIndex_[k] = static_cast<int>(calls_[k].size());
    calls_[k].push_back(c);
  }
  Ref<Component> ref(c);
  c->Awake();
  // Awake may have destroyed the component, so the reference is asked before `c` is touched again.
  if (ref.Get() == nullptr || c->destroyed_ || c->destroyPending_) return;
  // Awake may also have switched the component off and on, in which case SetComponentEnabled has
  // already sent OnEnable.
  if (c->enabled_ && c->gameObject().ActiveInHierarchy() && !c->enableNotified_) {
    c->enableNotified_ = true;
    c->OnEnable();
  }
  if (!c->started_) pendingStart_.push_back(ref);
}

void Engine::OnComponentAttached(Component* c) {
  // In a batch only the root is noted, once per component. Repeats do no harm, since a later
  // WakeTree passes over components already awake and notified.
  if (batchDepth_ > 0) {
    Transform* root = c->gameObject().transform().Root();
    batchRoots_.emplace_back(&root->gameObject());
    return;
  }
  if (c->gameObject().ActiveInHierarchy()) Wake(c);
}

void Engine::NotifyActivation(GameObject& object, bool nowActive) {
  // Index walk: a callback may add components to this object.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    if (c->destroyed_) continue;
    if (nowActive) {
      if (!object.ActiveInHierarchy()) return;  // a callback switched it off again
      if (!c->awakened_) {
        Wake(c);
      } else if (c->enabled_ && !c->enableNotified_) {
        // The flag changes before the callback here and in the other places, so a callback that
        // toggles the component again sees the new state and OnEnable and OnDisable stay paired.
        c->enableNotified_ = true;
        c->OnEnable();
        if (!c->started_) pendingStart_.emplace_back(c);
      }
    } else if (c->enableNotified_) {
      c->enableNotified_ = false;
      c->OnDisable();
    }
  }
  if (!nowActive) StopRoutinesOfObject(&object);
}

void Engine::SetComponentEnabled(Component* c, bool enabled) {
  c->enabled_ = enabled;
  // For a component not yet awake or on an inactive object the flag is enough: Wake or
  // NotifyActivation reads it later. Disabling does not stop routines; deactivating the object
  // does.
  if (!c->awakened_ || c->destroyed_ || !c->gameObject().ActiveInHierarchy()) return;
  if (enabled && !c->enableNotified_) {
    c->enableNotified_ = true;
    c->OnEnable();
    if (!c->started_) pendingStart_.emplace_back(c);
  } else if (!enabled && c->enableNotified_) {
    c->enableNotified_ = false;
    c->OnDisable();
  }
}

void Engine::BeginBatch() { ++batchDepth_; }

void Engine::EndBatch() {
  assert(batchDepth_ > 0);
  // Only the outermost batch wakes anything.
  if (--batchDepth_ > 0) return;
  std::vector<Ref<GameObject>> roots;
  // Swapped out first, so that a batch opened inside an Awake collects into a fresh list.
  roots.swap(batchRoots_);
  for (auto& ref : roots)
    if (GameObject* g = ref.Get()) WakeTree(*g);
}

void Engine::WakeTree(GameObject& root) {
  // Collect first: Awake may create or destroy objects.
  std::vector<Ref<GameObject>> order;
  root.VisitTree(false, [&](const GameObject& g) {
    order.emplace_back(const_cast<GameObject*>(&g));
    return true;
  });
  for (auto& ref : order) {
    GameObject* g = ref.Get();
    // An earlier Awake in this walk may have destroyed this object or switched it off.
    if (g == nullptr || !g->ActiveInHierarchy()) continue;
    NotifyActivation(*g, true);
  }
}

void Engine::Destroy(Object* object) {
  if (object == nullptr) return;
  if (auto* c = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(c) != nullptr) {
      Log::Error("Destroying the transform component is not allowed; destroy the object instead");
      return;
    }
    if (c->destroyPending_ || c->destroyed_) return;
    // The flag keeps a second Destroy from queuing the component again. It stays usable until
    // ProcessDestroys.
    c->destroyPending_ = true;
  } else if (auto* g = dynamic_cast<GameObject*>(object)) {
    if (g->destroyPending_) return;
    g->destroyPending_ = true;
  }
  pendingDestroy_.emplace_back(object);
}

// Runs the callbacks and unlists, but frees nothing; the caller deletes the objects afterwards.
// Components that never woke get no OnDestroy, and `destroyed_` makes a repeated teardown skip
// them.
void Engine::TearDownObject(GameObject& object) {
  // Parent before children: OnDisable, then OnDestroy, component by component.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    if (c->destroyed_) continue;
    if (c->enableNotified_) {
      c->enableNotified_ = false;
      c->OnDisable();
    }
    StopRoutinesOf(c);
    if (c->awakened_) c->OnDestroy();
    c->destroyed_ = true;
    Unlist(c);
  }
  for (size_t i = 0; i < object.transform_->children_.size(); ++i)
    TearDownObject(*object.transform_->children_[i]);
}

void Engine::DestroyNow(GameObject* object) {
  TearDownObject(*object);
  // Parent and list are looked up after the teardown, because its callbacks may have moved the
  // object or changed its siblings.
  Transform* parent = object->transform_->parent_;
  auto& list = parent != nullptr ? parent->children_ : object->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
  if (it != list.end()) list.erase(it);  // deletes the object, its components and children
}

void Engine::ProcessDestroys() {
  // OnDestroy may destroy more; keep going until nothing is pending.
  while (!pendingDestroy_.empty()) {
    std::vector<Ref<Object>> now;
    now.swap(pendingDestroy_);
    for (auto& ref : now) {
      Object* o = ref.Get();
      // Already deleted, for example as the child of an object earlier in this batch.
      if (o == nullptr) continue;
      if (auto* g = dynamic_cast<GameObject*>(o)) {
        DestroyNow(g);
        continue;
      }
      auto* c = static_cast<Component*>(o);
      GameObject& owner = c->gameObject();
      if (!c->destroyed_) {
        if (c->enableNotified_) {
          c->enableNotified_ = false;
          c->OnDisable();
        }
        StopRoutinesOf(c);
        if (c->awakened_) c->OnDestroy();
        c->destroyed_ = true;
        Unlist(c);
      }
      auto& list = owner.components_;
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
  }
}

// Slots are nulled rather than erased, so the indices held by other components and by a walk in
// progress stay right.
void Engine::Unlist(Component* c) {
  if (c->tickIndex_ >= 0) {
    ticking_[c->tickIndex_] = nullptr;
    c->tickIndex_ = -1;
    tickingDirty_ = true;
  }
  for (int k = 0; k < Component::kFrameCallKinds; ++k) {
    if (c->callIndex_[k] < 0) continue;
    calls_[k][c->callIndex_[k]] = nullptr;
    c->callIndex_[k] = -1;
    tickingDirty_ = true;
  }
}

// Closes the gaps in order: [A, null, B] becomes [A, B] and B's index goes from 2 to 1. The stored
// indices must change with the slots, or Unlist would clear the wrong one.
void Engine::CompactTicking() {
  if (!tickingDirty_) return;
  size_t w = 0;
  for (size_t r = 0; r < ticking_.size(); ++r) {
    if (ticking_[r] == nullptr) continue;
    ticking_[r]->tickIndex_ = static_cast<int>(w);
    ticking_[w++] = ticking_[r];
  }
  ticking_.resize(w);
  for (int k = 0; k < Component::kFrameCallKinds; ++k) {
    std::vector<Component*>& list = calls_[k];
    w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (list[r] == nullptr) continue;
      list[r]->callIndex_[k] = static_cast<int>(w);
      list[w++] = list[r];
    }
    list.resize(w);
  }
  tickingDirty_ = false;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  // Scenes own only root objects, so asking for a child moves its whole tree.
  GameObject* root = &object->transform().Root()->gameObject();
  Scene* from = root->scene_;
  Scene* to = scenes_.persistent_.get();
  if (from == to || from == nullptr) return;
  auto& list = from->roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == root; });
  if (it == list.end()) return;
  // Ownership is taken out before the erase, which would otherwise delete the object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  root->scene_ = to;
  to->roots_.push_back(std::move(owned));
}

GameObject* Engine::FindGameObject(std::string_view name) const {
  GameObject* found = nullptr;
  for (Scene* s : scenes_.AllScenes())
    for (GameObject* root : s->GetRootGameObjects()) {
      root->VisitTree(false, [&](const GameObject& g) {
        if (g.Name() == name) found = const_cast<GameObject*>(&g);
        return found == nullptr;
      });
      if (found != nullptr) return found;
    }
  return nullptr;
}

// Reaches every listed component, including disabled ones and those not started; components that
// never woke are not listed.
void Engine::NotifyAll(const std::function<void(Component&)>& call) {
  for (size_t i = 0; i < ticking_.size(); ++i) {
    Component* c = ticking_[i];
    if (c != nullptr && !c->destroyed_) call(*c);
  }
}

void Engine::SetApplicationPaused(bool paused) {
  NotifyAll([paused](Component& c) { c.OnApplicationPause(paused); });
  for (auto& m : modules_) m->ApplicationPause(paused);
}

void Engine::Quit() {
  if (hasQuit_) return;
  detail::SetApplicationQuitting();
  // Components and modules hear of the quit while the scenes are still loaded; teardown comes
  // after.
  NotifyAll([](Component& c) { c.OnApplicationQuit(); });
  for (auto& m : modules_) m->ApplicationQuit();
  hasQuit_ = true;
  while (scenes_.SceneCount() > 0) scenes_.UnloadNow(*this, scenes_.GetSceneAt(scenes_.SceneCount() - 1));
  for (GameObject* root : scenes_.persistent_->GetRootGameObjects()) TearDownObject(*root);
  scenes_.persistent_->roots_.clear();
  ticking_.clear();
  for (auto& list : calls_) list.clear();
}

// --- routines ---

Engine::RoutineEntry* Engine::FindRoutine(uint64_t id) {
  for (auto& r : routines_)
    if (r.id == id) return &r;
  return nullptr;
}

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine) {
  if (!routine.Valid()) return {};
  if (owner == nullptr || !owner->gameObject().ActiveInHierarchy()) {
    Log::Error("Routine couldn't be started because the game object '" +
               (owner != nullptr ? owner->gameObject().Name() : std::string("?")) + "' is inactive!");
    return {};
  }
  routines_.push_back({nextRoutineId_++, Ref<Component>(owner), routine.Release()});
  RoutineEntry& entry = routines_.back();
  // Copied before Resume, which may run the routine to its end and sweep the entry away.
  uint64_t id = entry.id;
  Resume(entry);
  return {id};
}

// The child takes over the parent's owner, so it stops with the same component. It runs at once to
// its first wait; if it ends there, FinishRoutine resumes the parent within the same call.
void Engine::StartChild(RoutineEntry& parent) {
  auto& promise = parent.handle.promise();
  void* frame = promise.childFrame;
  promise.childFrame = nullptr;
  if (frame == nullptr) {  // awaiting an empty routine: nothing to wait for
    promise.wait = WaitKind::None;
    return;
  }
  routines_.push_back({nextRoutineId_++, parent.owner, Routine::Handle::from_address(frame)});
  RoutineEntry& child = routines_.back();
  child.parent = parent.id;
  promise.child = child.id;
  Resume(child);
}

void Engine::Resume(RoutineEntry& entry) {
  // While the depth is above zero nothing is swept, so `entry` stays valid even if the routine
  // stops itself or others.
  ++routinePassDepth_;
  entry.running = true;
  entry.handle.promise().wait = WaitKind::None;
  entry.handle.resume();
  // Cleared before StartChild, because FinishRoutine will not resume a parent that is marked as
  // running.
  entry.running = false;
  if (entry.done) {  // stopped from inside itself
    entry.handle.destroy();
    entry.handle = {};
  } else if (entry.handle.done()) {
    FinishRoutine(entry);
  } else if (entry.handle.promise().wait == WaitKind::Child) {
    StartChild(entry);
  }
  --routinePassDepth_;
  if (routinePassDepth_ == 0) SweepRoutines();
}

void Engine::FinishRoutine(RoutineEntry& entry) {
  entry.done = true;
  entry.handle.destroy();
  entry.handle = {};
  // A parent of 0 means none. The parent goes on right away instead of at the next pass, so a
  // chain of finished routines unwinds in one go.
  if (entry.parent != 0) {
    RoutineEntry* parent = FindRoutine(entry.parent);
    if (parent != nullptr && !parent->done && parent->handle && !parent->running) Resume(*parent);
  }
}

bool Engine::IsReady(RoutineEntry& entry, bool endOfFrame) {
  auto& p = entry.handle.promise();
  // A wait set in frame 10 is ready in frame 11 at the earliest, even one of zero seconds.
  bool laterFrame = clock_.frameCount > p.frameSet;
  switch (p.wait) {
    case WaitKind::EndOfFrame:
      // A wait set in the ordinary pass ends in the same frame's last pass; one set during that
      // last pass holds until the next frame, or it would repeat without a frame between.
      return endOfFrame && (laterFrame || !p.setInEndOfFramePass);
    case WaitKind::None:
      return !endOfFrame;
    case WaitKind::NextFrame:
      return !endOfFrame && laterFrame;
    case WaitKind::Seconds:
      return !endOfFrame && laterFrame && clock_.time >= p.resumeAt - 1e-9;
    case WaitKind::SecondsRealtime:
      return !endOfFrame && laterFrame && clock_.realtime >= p.resumeAt - 1e-9;
    case WaitKind::Until:
      return !endOfFrame && laterFrame && p.until && p.until();
    case WaitKind::Child:
      return false;  // resumed when the child ends
  }
  return false;
}

void Engine::RunRoutines(bool endOfFrame) {
  ++routinePassDepth_;
  inEndOfFramePass_ = endOfFrame;
  // Routines started during the pass are appended and reached by this same walk; the frame test in
  // IsReady holds back their timed waits.
  for (auto it = routines_.begin(); it != routines_.end(); ++it) {
    RoutineEntry& r = *it;
    if (r.done || r.running || !r.handle) continue;
    Component* owner = r.owner.Get();
    if (owner == nullptr || owner->destroyed_ || !owner->gameObject().ActiveInHierarchy()) {
      StopRoutine(r.id);
      continue;
    }
    if (IsReady(r, endOfFrame)) Resume(r);
  }
  inEndOfFramePass_ = false;
  --routinePassDepth_;
  if (routinePassDepth_ == 0) SweepRoutines();
}

void Engine::StopRoutine(uint64_t id) {
  // A routine waiting on another takes it down with it. The list is swept only once the
  // whole tree is stopped: a sweep in the middle (from a child, or from a destructor a
  // frame runs) would free the entries this walk still stands on.
  ++routinePassDepth_;
  std::vector<uint64_t> pending{id};
  while (!pending.empty()) {
    const uint64_t current = pending.back();
    pending.pop_back();
    RoutineEntry* r = FindRoutine(current);
    if (r == nullptr || r->done) continue;
    r->done = true;
    // A running frame cannot be destroyed from inside itself; it is only marked, and Resume
    // destroys it once control returns.
    if (!r->running && r->handle) {
      auto frame = r->handle;
      // Emptied before the destroy, since destructors in the frame may call back into the routine
      // functions.
      r->handle = {};
      frame.destroy();
    }
    for (auto& other : routines_)
      if (other.parent == current && !other.done) pending.push_back(other.id);
  }
  --routinePassDepth_;
  if (routinePassDepth_ == 0) SweepRoutines();
}

void Engine::StopRoutinesOf(const Component* owner) {
  // Ids are gathered first because each StopRoutine may sweep the list and free entries this loop
  // would stand on.
  std::vector<uint64_t> ids;
  for (auto& r : routines_)
    if (!r.done && r.owner.Get() == owner) ids.push_back(r.id);
  for (uint64_t id : ids) StopRoutine(id);
}

void Engine::StopRoutinesOfObject(const GameObject* object) {
  std::vector<uint64_t> ids;
  for (auto& r : routines_) {
    Component* c = r.owner.Get();
    if (!r.done && c != nullptr && &c->gameObject() == object) ids.push_back(r.id);
  }
  for (uint64_t id : ids) StopRoutine(id);
}

void Engine::SweepRoutines() {
  // An entry that is done but still running is kept, as Resume has yet to destroy its frame.
  routines_.remove_if([](const RoutineEntry& r) { return r.done && !r.running; });
}

size_t Engine::RunningRoutineCount() const {
  size_t n = 0;
  // Routines waiting on a child count too; stopped ones not yet swept do not.
  for (const auto& r : routines_) n += r.done ? 0 : 1;
  return n;
}

}  // namespace engine
