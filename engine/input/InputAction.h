#pragma once
// Named input actions bound to control paths.
//
//   InputAction attack("Attack", InputActionType::Button);
//   attack.AddBinding("<Keyboard>/space").AddBinding("<Gamepad>/buttonSouth");
//   int id = attack.started.Add([](const InputAction::CallbackContext& c) { ... });
//   attack.Enable();
//
// An action reads every binding and keeps the strongest (the binding pushed furthest; on
// a tie, the first). It moves on once per frame, in the input module's BeginFrame, and
// fires its callbacks there:
// - Button: started then performed when the value reaches the press point (0.5), canceled
//   when it falls back below the release point. Phase Performed while held.
// - Value: started then performed when it leaves zero, performed on every change, canceled
//   when it is back at zero. Phase Started while non-zero.
// A disabled action reads zero, is never pressed and fires nothing. Disabling an action
// that is in progress cancels it at once. Enabling reads the current state straight away
// (ReadValue, IsPressed); a Value action that is already pushed then starts at the next
// frame, while a Button held down at that moment waits for a fresh press.
// Do not destroy an action from inside its own callbacks; disabling it there is fine.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

class InputActionMap;

enum class InputActionType { Button, Value };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

// How a 2D composite turns its four part buttons into a vector.
enum class Vector2CompositeMode {
  DigitalNormalized,  // parts count as pressed or not; diagonals are normalised (0.707, 0.707)
  Digital,            // parts count as pressed or not; diagonals read (1, 1)
  Analog,             // the parts' own values: (right - left, up - down)
};

// Four paths read as one 2D control (WASD, the arrow keys). Opposite parts held together
// cancel out. An empty part path reads zero.
struct Vector2Composite {
  std::string up, down, left, right;
  Vector2CompositeMode mode = Vector2CompositeMode::DigitalNormalized;
};

struct InputBinding {
  std::string path;                         // the control; empty for a composite
  std::optional<Vector2Composite> composite;
};

class InputAction {
 public:
  struct CallbackContext {
    InputActionPhase phase = InputActionPhase::Waiting;
    InputAction* action = nullptr;
    InputValue value;  // the action's value when the callback was made

    template <class T>
    T ReadValue() const {
      return value.As<T>();
    }
    bool started() const { return phase == InputActionPhase::Started; }
    bool performed() const { return phase == InputActionPhase::Performed; }
    bool canceled() const { return phase == InputActionPhase::Canceled; }
  };
  using Callback = std::function<void(const CallbackContext&)>;

  // Callbacks in the order added. Removing one while the list runs takes effect at once;
  // one added meanwhile is first called the next time.
  class CallbackList {
   public:
    // Returns an id for Remove; ids are never 0.
    int Add(Callback callback);
    // False when no callback has this id.
    bool Remove(int id);
    void Clear();
    size_t Count() const;
    void Invoke(const CallbackContext& context);

   private:
    struct Entry {
      int id;
      std::shared_ptr<Callback> callback;  // null once removed during a run
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
    int running_ = 0;
    bool dirty_ = false;
  };

  explicit InputAction(std::string name, InputActionType type = InputActionType::Button);
  ~InputAction();
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

  const std::string& name() const { return name_; }
  InputActionType type() const { return type_; }
  InputActionPhase phase() const { return phase_; }
  // The map this action belongs to; null for a free-standing action.
  InputActionMap* actionMap() const { return map_; }
  const std::vector<InputBinding>& bindings() const { return bindings_; }

  // Both return the action, so bindings chain.
  InputAction& AddBinding(std::string path);
  InputAction& AddCompositeBinding(Vector2Composite composite);

  void Enable();
  void Disable();
  bool enabled() const { return enabled_; }

  // float or Vector2; zero while disabled.
  template <class T>
  T ReadValue() const {
    return value_.As<T>();
  }
  // How far the strongest binding is pushed (0 while disabled).
  float Magnitude() const { return value_.Actuation(); }
  bool IsPressed() const { return enabled_ && pressed_; }
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;
  bool WasPerformedThisFrame() const;

  CallbackList started;
  CallbackList performed;
  CallbackList canceled;

  // Moves every enabled action on by the latched state of `input`, in the order they
  // were enabled. The input module calls it once per frame; an action enabled during
  // the pass is first moved on the next frame.
  static void UpdateEnabledActions(const Input& input);

  // Replays: sees, and may replace, what an action reads from its bindings, each time it
  // reads them (once per frame while enabled, and on enabling). The recorder notes the
  // player's values here, and a replay puts the recorded ones in place of the devices'.
  // Empty: the bindings alone.
  using ValueHook = std::function<void(const InputAction& action, InputValue& value)>;
  static void SetValueHook(ValueHook hook);

 private:
  friend class InputActionMap;

  InputValue Evaluate(const Input* input) const;
  void Update(const Input& input);
  // Sets the phase and calls the list; false when the action was disabled meanwhile.
  bool Fire(CallbackList& list, InputActionPhase phase);

  std::string name_;
  InputActionType type_;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  InputActionMap* map_ = nullptr;
  std::vector<InputBinding> bindings_;
  InputValue value_;
  bool enabled_ = false;
  bool pressed_ = false;
  bool waitForRelease_ = false;  // a button held down when the action was enabled
  int64_t pressedFrame_ = -1;
  int64_t releasedFrame_ = -1;
  int64_t performedFrame_ = -1;
};

}  // namespace engine
