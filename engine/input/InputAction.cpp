/*
 * Turns latched control values into started, performed and canceled callbacks. Enable lists an
 * action in g_enabled; UpdateEnabledActions walks that list, Update compares what Evaluate reads
 * from the bindings with the previous state, and Fire runs the matching callback list. Callbacks
 * may change either kind of list during a walk: removal then only nulls the slot, and the
 * outermost walk sweeps the nulls out when it ends.
 */
#include "engine/input/InputAction.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {
namespace {

// Enabled actions in the order they were enabled. A slot turns null when its action is
// disabled during an update pass and is swept out after the pass.
std::vector<InputAction*> g_enabled;
int g_updating = 0;
bool g_sweep = false;

void Unlist(InputAction* action) {
  auto it = std::find(g_enabled.begin(), g_enabled.end(), action);
  if (it == g_enabled.end()) return;
  // Erasing here would shift later actions under the index loop of UpdateEnabledActions, and one
  // would be skipped.
  if (g_updating > 0) {
    *it = nullptr;
    g_sweep = true;
  } else {
    g_enabled.erase(it);
  }
}

// Reads one direction of a composite. Digital turns 0.3 into 0 and 0.6 into 1; analog passes both
// on and cuts negative values to 0.
float Part(const Input& input, const std::string& path, bool digital) {
  if (path.empty()) return 0;
  InputValue v = input.ReadControl(path);
  if (digital) return v.Actuation() >= Input::kPressPoint ? 1.0f : 0.0f;
  return std::max(0.0f, v.As<float>());
}

InputValue ReadComposite(const Input& input, const Vector2Composite& c) {
  bool digital = c.mode != Vector2CompositeMode::Analog;
  // Opposite directions held together cancel out: 1 - 1 = 0. Up and right give (1, 1), which
  // DigitalNormalized scales to about (0.71, 0.71).
  Vector2 v{Part(input, c.right, digital) - Part(input, c.left, digital),
            Part(input, c.up, digital) - Part(input, c.down, digital)};
  if (c.mode == Vector2CompositeMode::DigitalNormalized) v = v.Normalized();
  return {v, true};
}

}  // namespace

// --- callback lists ---

int InputAction::CallbackList::Add(Callback callback) {
  if (!callback) return 0;
  int id = nextId_++;
  entries_.push_back({id, std::make_shared<Callback>(std::move(callback))});
  return id;
}

bool InputAction::CallbackList::Remove(int id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // A nulled entry was already removed and only awaits the sweep, so removing the same id twice
    // returns false.
    if (it->id != id || it->callback == nullptr) continue;
    if (running_ > 0) {
      it->callback = nullptr;
      dirty_ = true;
    } else {
      entries_.erase(it);
    }
    return true;
  }
  return false;
}

void InputAction::CallbackList::Clear() {
  if (running_ > 0) {
    for (auto& e : entries_) e.callback = nullptr;
    dirty_ = true;
  } else {
    entries_.clear();
  }
}

size_t InputAction::CallbackList::Count() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.callback != nullptr; }));
}

void InputAction::CallbackList::Invoke(const CallbackContext& context) {
  ++running_;
  // Fixed up front: a callback added during the run is first called by the next Invoke. Entries
  // are reached by index because such an addition may reallocate the vector.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy keeps the callback alive while it runs, even if it removes itself.
    std::shared_ptr<Callback> callback = entries_[i].callback;
    if (callback) (*callback)(context);
  }
  if (--running_ == 0 && dirty_) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.callback == nullptr; }),
        entries_.end());
    dirty_ = false;
  }
}

// --- actions ---

InputAction::InputAction(std::string name, InputActionType type) : name_(std::move(name)), type_(type) {}

// Destroying an enabled action takes it off the list without running canceled, unlike Disable.
InputAction::~InputAction() {
  if (enabled_) Unlist(this);
}

InputAction& InputAction::AddBinding(std::string path) {
  InputBinding b;
  b.path = std::move(path);
  bindings_.push_back(std::move(b));
  return *this;
}

InputAction& InputAction::AddCompositeBinding(Vector2Composite composite) {
  InputBinding b;
  b.composite = std::move(composite);
  bindings_.push_back(std::move(b));
  return *this;
}

static InputAction::ValueHook& TheValueHook() {
  static InputAction::ValueHook hook;
  return hook;
}

void InputAction::SetValueHook(ValueHook hook) { TheValueHook() = std::move(hook); }

InputValue InputAction::Evaluate(const Input* input) const {
  InputValue best{};
  best.is2D = type_ == InputActionType::Value;
  if (input != nullptr) {
    bool any = false;
    for (const InputBinding& b : bindings_) {
      InputValue v = b.composite ? ReadComposite(*input, *b.composite) : input->ReadControl(b.path);
      // The first binding is taken even at zero, so its kind replaces the default. Later ones must
      // be strictly stronger, so on a tie the earlier binding wins.
      if (!any || v.Actuation() > best.Actuation()) best = v;
      any = true;
    }
  }
  if (const ValueHook& hook = TheValueHook()) hook(*this, best);
  return best;
}

void InputAction::Enable() {
  if (enabled_) return;
  enabled_ = true;
  phase_ = InputActionPhase::Waiting;
  g_enabled.push_back(this);
  value_ = Evaluate(Input::Current());
  float actuation = value_.Actuation();
  if (type_ == InputActionType::Button) {
    // A button already held doesn't fire: Update sees no new press, and waitForRelease_ swallows
    // the first release.
    pressed_ = actuation >= Input::kPressPoint;
    waitForRelease_ = pressed_;
  } else {
    // Left unpressed, so that the first update sees a value already pushed as a press.
    pressed_ = false;
    waitForRelease_ = false;
  }
}

void InputAction::Disable() {
  if (!enabled_) return;
  bool inProgress = phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed;
  // State is settled before canceled runs, so the callback gets a zero value and may call Enable
  // without having the result overwritten here.
  enabled_ = false;
  Unlist(this);
  value_ = InputValue{{}, type_ == InputActionType::Value};
  pressed_ = false;
  waitForRelease_ = false;
  if (inProgress) {
    phase_ = InputActionPhase::Canceled;
    CallbackContext ctx{InputActionPhase::Canceled, this, value_};
    canceled.Invoke(ctx);
  }
  // A callback may have enabled it again.
  if (!enabled_) phase_ = InputActionPhase::Disabled;
}

bool InputAction::Fire(CallbackList& list, InputActionPhase phase) {
  phase_ = phase;
  CallbackContext ctx{phase, this, value_};
  list.Invoke(ctx);
  // False when a callback has disabled the action; Update must then return, or it would overwrite
  // the Disabled phase.
  return enabled_;
}

void InputAction::Update(const Input& input) {
  const int64_t frame = Time::FrameCount();
  InputValue v = Evaluate(&input);
  const float actuation = v.Actuation();

  bool wasPressed = pressed_;
  // Two thresholds keep a wavering trigger steady: 0.55 presses, 0.4 stays pressed, 0.3 releases.
  // The frame stamps are set before the callbacks run, so those can already query them.
  pressed_ = wasPressed ? actuation >= Input::kReleasePoint : actuation >= Input::kPressPoint;
  if (pressed_ && !wasPressed) pressedFrame_ = frame;
  if (!pressed_ && wasPressed) releasedFrame_ = frame;

  if (type_ == InputActionType::Button) {
    value_ = v;
    if (pressed_ && !wasPressed) {
      performedFrame_ = frame;
      if (!Fire(started, InputActionPhase::Started)) return;
      if (!Fire(performed, InputActionPhase::Performed)) return;
    } else if (!pressed_ && wasPressed) {
      if (waitForRelease_) {
        waitForRelease_ = false;  // held since it was enabled: it never started
      } else if (phase_ == InputActionPhase::Performed || phase_ == InputActionPhase::Started) {
        if (!Fire(canceled, InputActionPhase::Canceled)) return;
      }
      phase_ = InputActionPhase::Waiting;
    }
    return;
  }

  if (actuation > 0) {
    bool starting = phase_ == InputActionPhase::Waiting;
    // A stick whose length goes 0, 0.2, 0.2, 0.7, 0 fires started and performed, then nothing,
    // then performed, then canceled. Actuation above zero is enough to start, even below the press
    // point.
    if (!starting && v == value_) return;
    value_ = v;
    performedFrame_ = frame;
    if (starting && !Fire(started, InputActionPhase::Started)) return;
    if (!Fire(performed, InputActionPhase::Performed)) return;
    phase_ = InputActionPhase::Started;
  } else {
    value_ = InputValue{{}, v.is2D};
    if (phase_ != InputActionPhase::Waiting) {
      if (!Fire(canceled, InputActionPhase::Canceled)) return;
      phase_ = InputActionPhase::Waiting;
    }
  }
}

// Disable leaves the frame stamps alone, so the enabled_ test is what hides a press once the
// action is off.
bool InputAction::WasPressedThisFrame() const { return enabled_ && pressedFrame_ == Time::FrameCount(); }
bool InputAction::WasReleasedThisFrame() const { return enabled_ && releasedFrame_ == Time::FrameCount(); }
bool InputAction::WasPerformedThisFrame() const { return enabled_ && performedFrame_ == Time::FrameCount(); }

void InputAction::UpdateEnabledActions(const Input& input) {
  ++g_updating;
  // Actions enabled during the pass are appended past count and wait for the next one.
  const size_t count = g_enabled.size();
  for (size_t i = 0; i < count; ++i)
    if (InputAction* a = g_enabled[i]) a->Update(input);
  if (--g_updating == 0 && g_sweep) {
    g_enabled.erase(std::remove(g_enabled.begin(), g_enabled.end(), nullptr), g_enabled.end());
    g_sweep = false;
  }
}

}  // namespace engine
