#pragma once
// The input module: the state of every control of every device, named by path in the
// "<Layout>/control" form: "<Keyboard>/w", "<Keyboard>/space", "<Keyboard>/upArrow",
// "<Gamepad>/leftStick", "<Gamepad>/buttonSouth", "<Mouse>/leftButton",
// "<Touchscreen>/primaryTouch/position". Paths ignore case and surrounding spaces.
//
// Writers: the desktop window hands every SDL event it pumps to HandleSdlEvent; on-screen
// controls, headless drivers and tests write values with SetControlValue. Readers (the
// actions, ReadValue) see the state latched at the start of the frame: whatever is written
// during frame k is seen from the BeginFrame of frame k + 1 on, so every reader within a
// frame agrees. BeginFrame latches, then moves every enabled action on (its callbacks run
// there, before any FixedUpdate or Update of the frame).
//
// No press is too short to be seen: a control pressed and let go again between two
// latches (a 12 ms key tap inside one event pump) reads pressed, at its strongest, for
// one frame and released the next; one let go and pressed again in between reads
// released for one frame, then pressed. Presses that come faster than frames queue up
// (a few at most), one state per frame.
//
// Pointers for the UI: every pointer transition is listed for the frame that latches
// it (PointerSamples), and the pointer dispatch hands them to the widgets. Text typed
// while an input field is focused goes to that field at BeginFrame, with Backspace,
// Enter (ends the edit) and Escape (ends it too, keeping the text); the platform's text
// entry (a phone's keyboard) is asked for exactly while a field is focused.
//
// Several writers may hold one control at once (a pad's stick and the on-screen stick both
// drive "<Gamepad>/leftStick"). Each writes under its own source id and readers see the
// strongest value (largest magnitude; on a tie, the lowest source id), so one writer
// letting go does not cancel another that still holds the control.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"
#include "engine/ui/EventSystem.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

using InputSourceId = uint64_t;

// A control's value: a button or axis in `vector.x`, or a 2D stick.
struct InputValue {
  Vector2 vector{};
  bool is2D = false;

  // How far the control is pushed: the stick's length, the axis' absolute value.
  float Actuation() const { return is2D ? vector.Magnitude() : std::fabs(vector.x); }
  // float: a button's or axis' value, a stick's length. Vector2: the stick, or (value, 0).
  template <class T>
  T As() const {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, Vector2>, "controls read as float or Vector2");
    if constexpr (std::is_same_v<T, float>) {
      return is2D ? vector.Magnitude() : vector.x;
    } else {
      return vector;
    }
  }
  bool operator==(const InputValue&) const = default;
};

enum class PointerPhase { Down, Move, Up };

// One pointer transition, for the UI's hit testing.
struct PointerSample {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = 0;        // 0 the mouse; touches 1, 2, ... (lowest free number at touch-down)
  Vector2 position{};       // screen pixels, origin at the bottom left
  Vector2 delta{};          // movement since this pointer's previous sample
  PointerButton button = PointerButton::Left;  // mouse only
};

// Keys that edit the focused input field.
enum class TextEditKey { Backspace, Submit, Cancel };

class Input final : public Module {
 public:
  // Direct writes (tests, headless drivers) unless the writer names its own source.
  static constexpr InputSourceId kDirectSource = 0;
  // A button counts as pressed from this actuation on.
  static constexpr float kPressPoint = 0.5f;
  // ... and as released once it falls below this (a little lower, so a trigger resting
  // near the press point does not chatter).
  static constexpr float kReleasePoint = 0.375f;
  // Radial dead zone of hardware sticks: lengths up to the minimum read 0, from the
  // maximum on 1, linear between.
  static constexpr float kStickDeadZoneMin = 0.125f;
  static constexpr float kStickDeadZoneMax = 0.925f;

  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The most recently created module still alive; null when there is none.
  static Input* Current();

  // Seen from the next BeginFrame. An empty path is ignored.
  void SetControlValue(std::string_view path, float value, InputSourceId source = kDirectSource);
  void SetControlValue(std::string_view path, Vector2 value, InputSourceId source = kDirectSource);
  // Drops what `source` holds on the control: it reads what other sources hold, else zero.
  void ReleaseControl(std::string_view path, InputSourceId source = kDirectSource);
  // Every control of every source back to rest.
  void ReleaseAll();

  // The latched value; zero for a control nobody has written.
  InputValue ReadControl(std::string_view path) const;
  template <class T>
  T ReadValue(std::string_view path) const {
    return ReadControl(path).As<T>();
  }
  bool IsPressed(std::string_view path) const { return ReadControl(path).Actuation() >= kPressPoint; }

  // Keyboard (by physical key), mouse, touches, game controllers (opened when added).
  // Mouse events that SDL makes up from touches, and touches it makes up from the
  // mouse, are dropped: each device reports only itself.
  void HandleSdlEvent(const SDL_Event& event);

  // What the player last pressed with, for hints that name a key or a gesture: a
  // keyboard, a finger on the screen, the mouse or a pad. None before any input.
  enum class Device { None, Keyboard, Touch, Mouse, Gamepad };
  Device LastDevice() const { return lastDevice_; }
  void SetLastDevice(Device device) { lastDevice_ = device; }
  // Whether the system reports a touch screen; a test or a platform may say so itself.
  bool TouchScreenPresent() const;
  void SetTouchScreenPresent(bool present) { touchScreen_ = present ? 1 : 0; }
  // Whether a hint may name keys: yes once a key has been pressed, and on a machine
  // without a touch screen (a computer has a keyboard) unless the last press was a
  // finger; a phone gets gestures until a keyboard shows itself.
  bool KeyboardLikely() const;

  // The pointer transitions that arrived before this frame's BeginFrame, in order.
  // Mouse moves are listed only while a button is held.
  const std::vector<PointerSample>& PointerSamples() const { return framePointers_; }

  // Headless drivers and tests press the screen through the same path as a device:
  // the sample is listed from the next BeginFrame on and the pointer dispatch acts on
  // it. The delta is taken from the previous sample queued for the same pointer. Only
  // the pointer list is written, no control.
  void QueuePointer(PointerPhase phase, int pointerId, Vector2 screenPosition,
                    PointerButton button = PointerButton::Left);
  // A touch that goes down and up at `screenPosition` within the next frame, under the
  // lowest touch number not held; returns that number.
  int Tap(Vector2 screenPosition);
  // Typed text (UTF-8) and editing keys for the focused input field, delivered at the
  // next BeginFrame; dropped when no field is focused then.
  void QueueText(std::string_view utf8);
  void QueueTextKey(TextEditKey key);
  // Whether text entry is asked of the platform: an input field was focused when the
  // last frame ended.
  bool TextInputActive() const { return textInputActive_; }

  void BeginFrame() override;
  // Starts or stops the platform's text entry as an input field gains or loses focus.
  void EndFrame() override;
  // A paused app does not hear keys and fingers lift: every control of every source
  // (on-screen ones too) lets go.
  void ApplicationPause(bool paused) override;

  // Source ids of the SDL devices (keyboard, mouse and touches share one; each game
  // controller has its own), so that direct writes and on-screen controls never collide.
  static constexpr InputSourceId kSdlSource = InputSourceId{1} << 62;
  static constexpr InputSourceId PadSource(int32_t instanceId) {
    return (InputSourceId{1} << 63) | static_cast<uint32_t>(instanceId);
  }

 private:
  // Path comparison ignoring ASCII case.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct PathEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct Control {
    std::vector<std::pair<InputSourceId, InputValue>> sources;
    InputValue latched;
    // Since the last latch: whether anything was written, and the strongest value at its
    // highest and at its lowest, so a press or a release that came and went is not lost.
    bool moved = false;
    InputValue highest, lowest;
    // States still to be latched, one per frame, oldest first; pressed and released
    // alternate.
    std::vector<InputValue> ahead;
  };
  // At most this many states wait in `ahead` (two whole taps).
  static constexpr size_t kMaxAhead = 4;
  struct Pad {
    _SDL_GameController* handle = nullptr;  // null when it was not opened here
    float axes[6] = {};                     // SDL's axis order, -1..1 (triggers 0..1)
  };
  struct Touch {
    int64_t fingerId = 0;
    int pointerId = 0;
    Vector2 position{};
  };

  void Write(std::string_view path, InputValue value, InputSourceId source);
  void ReleaseSource(InputSourceId source);
  // The value the control's sources hold now (the strongest one).
  static InputValue Strongest(const Control& control);
  // Notes the control's value after a write, for the next latch.
  static void Track(Control& control);
  static void Latch(Control& control);
  void HandleKey(const SDL_Event& e, bool down);
  void HandleMouseButton(const SDL_Event& e, bool down);
  void HandleMouseMotion(const SDL_Event& e);
  void HandleFinger(const SDL_Event& e);
  void HandlePadAxis(const SDL_Event& e);
  void HandlePadButton(const SDL_Event& e, bool down);
  void OpenPad(int deviceIndex);
  void ClosePad(int32_t instanceId);
  void PushPointer(PointerPhase phase, int pointerId, Vector2 position, Vector2 previous, PointerButton button);
  void HandleEditKey(const SDL_Event& e);
  void DeliverTextEdits();
  void SyncTextInput();

  // A text edit waiting for the next BeginFrame: typed text, or a key.
  struct TextEdit {
    bool isKey = false;
    TextEditKey key = TextEditKey::Backspace;
    std::string text;
  };

  std::unordered_map<std::string, Control, PathHash, PathEqual> controls_;
  std::map<int32_t, Pad> pads_;
  std::vector<Touch> touches_;          // fingers down, primary first
  int64_t primaryFinger_ = -1;          // finger that is the primary touch, -1 none
  bool primaryDown_ = false;
  int mouseButtonsHeld_ = 0;
  Vector2 mousePosition_{};
  std::vector<PointerSample> pendingPointers_;
  std::vector<PointerSample> framePointers_;
  std::map<int, Vector2> queuedPointers_;  // queued pointers held down, where they are
  std::vector<TextEdit> pendingEdits_;
  bool textInputActive_ = false;
  bool textInputSynced_ = false;  // SDL's text entry has been set to textInputActive_
  uint64_t textInputField_ = 0;  // instance id of the field the entry was placed for
  Input* previous_ = nullptr;
  Device lastDevice_ = Device::None;
  int touchScreen_ = -1;  // -1: ask the system
};

}  // namespace engine
