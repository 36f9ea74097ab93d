// SDL events into control paths.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

namespace engine {
namespace {

// One row of the key table. The path points at a string literal, so it can be handed around
// without copying or freeing.
struct KeyName {
  SDL_Scancode code;
  const char* path;
};

// Keys by where they sit on a US layout, so "<Keyboard>/w" is the same key on AZERTY.
constexpr KeyName kKeys[] = {
    {SDL_SCANCODE_A, "<Keyboard>/a"},
    {SDL_SCANCODE_B, "<Keyboard>/b"},
    {SDL_SCANCODE_C, "<Keyboard>/c"},
    {SDL_SCANCODE_D, "<Keyboard>/d"},
    {SDL_SCANCODE_E, "<Keyboard>/e"},
    {SDL_SCANCODE_F, "<Keyboard>/f"},
    {SDL_SCANCODE_G, "<Keyboard>/g"},
    {SDL_SCANCODE_H, "<Keyboard>/h"},
    {SDL_SCANCODE_I, "<Keyboard>/i"},
    {SDL_SCANCODE_J, "<Keyboard>/j"},
    {SDL_SCANCODE_K, "<Keyboard>/k"},
    {SDL_SCANCODE_L, "<Keyboard>/l"},
    {SDL_SCANCODE_M, "<Keyboard>/m"},
    {SDL_SCANCODE_N, "<Keyboard>/n"},
    {SDL_SCANCODE_O, "<Keyboard>/o"},
    {SDL_SCANCODE_P, "<Keyboard>/p"},
    {SDL_SCANCODE_Q, "<Keyboard>/q"},
    {SDL_SCANCODE_R, "<Keyboard>/r"},
    {SDL_SCANCODE_S, "<Keyboard>/s"},
    {SDL_SCANCODE_T, "<Keyboard>/t"},
    {SDL_SCANCODE_U, "<Keyboard>/u"},
    {SDL_SCANCODE_V, "<Keyboard>/v"},
    {SDL_SCANCODE_W, "<Keyboard>/w"},
    {SDL_SCANCODE_X, "<Keyboard>/x"},
    {SDL_SCANCODE_Y, "<Keyboard>/y"},
    {SDL_SCANCODE_Z, "<Keyboard>/z"},
    {SDL_SCANCODE_1, "<Keyboard>/1"},
    {SDL_SCANCODE_2, "<Keyboard>/2"},
    {SDL_SCANCODE_3, "<Keyboard>/3"},
    {SDL_SCANCODE_4, "<Keyboard>/4"},
    {SDL_SCANCODE_5, "<Keyboard>/5"},
    {SDL_SCANCODE_6, "<Keyboard>/6"},
    {SDL_SCANCODE_7, "<Keyboard>/7"},
    {SDL_SCANCODE_8, "<Keyboard>/8"},
    {SDL_SCANCODE_9, "<Keyboard>/9"},
    {SDL_SCANCODE_0, "<Keyboard>/0"},
    {SDL_SCANCODE_RETURN, "<Keyboard>/enter"},
    {SDL_SCANCODE_ESCAPE, "<Keyboard>/escape"},
    {SDL_SCANCODE_BACKSPACE, "<Keyboard>/backspace"},
    {SDL_SCANCODE_TAB, "<Keyboard>/tab"},
    {SDL_SCANCODE_SPACE, "<Keyboard>/space"},
    {SDL_SCANCODE_MINUS, "<Keyboard>/minus"},
    {SDL_SCANCODE_EQUALS, "<Keyboard>/equals"},
    {SDL_SCANCODE_LEFTBRACKET, "<Keyboard>/leftBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "<Keyboard>/rightBracket"},
    {SDL_SCANCODE_BACKSLASH, "<Keyboard>/backslash"},
    {SDL_SCANCODE_SEMICOLON, "<Keyboard>/semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "<Keyboard>/quote"},
    {SDL_SCANCODE_GRAVE, "<Keyboard>/backquote"},
    {SDL_SCANCODE_COMMA, "<Keyboard>/comma"},
    {SDL_SCANCODE_PERIOD, "<Keyboard>/period"},
    {SDL_SCANCODE_SLASH, "<Keyboard>/slash"},
    {SDL_SCANCODE_CAPSLOCK, "<Keyboard>/capsLock"},
    {SDL_SCANCODE_F1, "<Keyboard>/f1"},
    {SDL_SCANCODE_F2, "<Keyboard>/f2"},
    {SDL_SCANCODE_F3, "<Keyboard>/f3"},
    {SDL_SCANCODE_F4, "<Keyboard>/f4"},
    {SDL_SCANCODE_F5, "<Keyboard>/f5"},
    {SDL_SCANCODE_F6, "<Keyboard>/f6"},
    {SDL_SCANCODE_F7, "<Keyboard>/f7"},
    {SDL_SCANCODE_F8, "<Keyboard>/f8"},
    {SDL_SCANCODE_F9, "<Keyboard>/f9"},
    {SDL_SCANCODE_F10, "<Keyboard>/f10"},
    {SDL_SCANCODE_F11, "<Keyboard>/f11"},
    {SDL_SCANCODE_F12, "<Keyboard>/f12"},
    {SDL_SCANCODE_PRINTSCREEN, "<Keyboard>/printScreen"},
    {SDL_SCANCODE_SCROLLLOCK, "<Keyboard>/scrollLock"},
    {SDL_SCANCODE_PAUSE, "<Keyboard>/pause"},
    {SDL_SCANCODE_INSERT, "<Keyboard>/insert"},
    {SDL_SCANCODE_HOME, "<Keyboard>/home"},
    {SDL_SCANCODE_PAGEUP, "<Keyboard>/pageUp"},
    {SDL_SCANCODE_DELETE, "<Keyboard>/delete"},
    {SDL_SCANCODE_END, "<Keyboard>/end"},
    {SDL_SCANCODE_PAGEDOWN, "<Keyboard>/pageDown"},
    {SDL_SCANCODE_RIGHT, "<Keyboard>/rightArrow"},
    {SDL_SCANCODE_LEFT, "<Keyboard>/leftArrow"},
    {SDL_SCANCODE_DOWN, "<Keyboard>/downArrow"},
    {SDL_SCANCODE_UP, "<Keyboard>/upArrow"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "<Keyboard>/numLock"},
    {SDL_SCANCODE_KP_DIVIDE, "<Keyboard>/numpadDivide"},
    {SDL_SCANCODE_KP_MULTIPLY, "<Keyboard>/numpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "<Keyboard>/numpadMinus"},
    {SDL_SCANCODE_KP_PLUS, "<Keyboard>/numpadPlus"},
    {SDL_SCANCODE_KP_ENTER, "<Keyboard>/numpadEnter"},
    {SDL_SCANCODE_KP_1, "<Keyboard>/numpad1"},
    {SDL_SCANCODE_KP_2, "<Keyboard>/numpad2"},
    {SDL_SCANCODE_KP_3, "<Keyboard>/numpad3"},
    {SDL_SCANCODE_KP_4, "<Keyboard>/numpad4"},
    {SDL_SCANCODE_KP_5, "<Keyboard>/numpad5"},
    {SDL_SCANCODE_KP_6, "<Keyboard>/numpad6"},
    {SDL_SCANCODE_KP_7, "<Keyboard>/numpad7"},
    {SDL_SCANCODE_KP_8, "<Keyboard>/numpad8"},
    {SDL_SCANCODE_KP_9, "<Keyboard>/numpad9"},
    {SDL_SCANCODE_KP_0, "<Keyboard>/numpad0"},
    {SDL_SCANCODE_KP_PERIOD, "<Keyboard>/numpadPeriod"},
    {SDL_SCANCODE_KP_EQUALS, "<Keyboard>/numpadEquals"},
    {SDL_SCANCODE_APPLICATION, "<Keyboard>/contextMenu"},
    {SDL_SCANCODE_LCTRL, "<Keyboard>/leftCtrl"},
    {SDL_SCANCODE_LSHIFT, "<Keyboard>/leftShift"},
    {SDL_SCANCODE_LALT, "<Keyboard>/leftAlt"},
    {SDL_SCANCODE_LGUI, "<Keyboard>/leftMeta"},
    {SDL_SCANCODE_RCTRL, "<Keyboard>/rightCtrl"},
    {SDL_SCANCODE_RSHIFT, "<Keyboard>/rightShift"},
    {SDL_SCANCODE_RALT, "<Keyboard>/rightAlt"},
    {SDL_SCANCODE_RGUI, "<Keyboard>/rightMeta"},
};

// Linear search, run once per key press or release. Null for a key outside the table, which
// HandleKey then ignores.
const char* KeyPath(SDL_Scancode code) {
  for (const KeyName& k : kKeys)
    if (k.code == code) return k.path;
  return nullptr;
}

// Names the face buttons by position, so SDL's A is the south button whatever is printed on it.
// Buttons without a case give null and HandlePadButton drops them.
const char* PadButtonPath(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "<Gamepad>/buttonSouth";
    case SDL_CONTROLLER_BUTTON_B: return "<Gamepad>/buttonEast";
    case SDL_CONTROLLER_BUTTON_X: return "<Gamepad>/buttonWest";
    case SDL_CONTROLLER_BUTTON_Y: return "<Gamepad>/buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK: return "<Gamepad>/select";
    case SDL_CONTROLLER_BUTTON_START: return "<Gamepad>/start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "<Gamepad>/leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "<Gamepad>/rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "<Gamepad>/leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "<Gamepad>/rightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "<Gamepad>/dpad/up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "<Gamepad>/dpad/down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "<Gamepad>/dpad/left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "<Gamepad>/dpad/right";
    default: return nullptr;
  }
}

// The raw range is lopsided: 32767 gives exactly 1, but -32768 gives about -1.00003, which the
// clamp brings back to -1.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// Radial: a resting stick's noise reads zero, and a stick at its rim reads full length.
Vector2 StickDeadZone(Vector2 v) {
  // Works on the length of the whole vector rather than on each axis, so the direction is kept.
  // The early return also keeps a centred stick, whose length is 0, away from the division by m
  // below.
  float m = v.Magnitude();
  if (m <= Input::kStickDeadZoneMin) return {};
  // Stretches the span between the two limits to 0..1: a stick halfway between them reads length
  // 0.5, and one just past the lower limit starts near 0 instead of jumping. The cap matters for
  // corners, where raw values of (1, 1) have length 1.41.
  float scaled = std::min(1.0f, (m - Input::kStickDeadZoneMin) / (Input::kStickDeadZoneMax - Input::kStickDeadZoneMin));
  return v * (scaled / m);
}

// Drawable pixels per window point: a high-density display has more drawable pixels (what
// the screen counts) than the window has points (what SDL reports the mouse in). 1 when
// the window is unknown (tests, headless).
Vector2 PixelsPerPoint(SDL_Window* window) {
  // Both sizes stay 0 without a window, so that case and a window of no size share the fallback
  // below and never divide by zero. A window 1440 points wide with 2880 drawable pixels gives 2.
  int w = 0, h = 0;
  if (window != nullptr) SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return {1, 1};
  return {static_cast<float>(Screen::WindowWidth()) / static_cast<float>(w),
          static_cast<float>(Screen::WindowHeight()) / static_cast<float>(h)};
}

// Window pixels from the bottom left to the screen's, which may be a strip in the middle.
Vector2 ToScreen(float x, float y) {
  // With a strip starting at window pixel 420, x = 420 becomes 0 and x = 400 becomes -20. Results
  // outside the screen are kept as they are, because InBars tells the bars by them.
  return {x - static_cast<float>(Screen::ViewportX()), y - static_cast<float>(Screen::ViewportY())};
}

// SDL counts window points from the top left; screens here count pixels from the bottom left.
Vector2 FromWindow(Uint32 windowId, float x, float y) {
  // The window is looked up only once SDL's video is up; otherwise, or for an unknown id, the
  // ratio is 1. Scaling comes before the flip, as the height is in pixels: at ratio 2 and height
  // 1440, y = 100 points becomes 1440 - 200 = 1240.
  const Vector2 k = PixelsPerPoint(SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetWindowFromID(windowId) : nullptr);
  return ToScreen(x * k.x, static_cast<float>(Screen::WindowHeight()) - y * k.y);
}

// The black bars beside a wide window's strip show nothing, so a press there starts
// nothing. A window that is all screen has no bars: its edge pixels count in full.
bool InBars(Vector2 at) {
  if (Screen::ViewportX() == 0 && Screen::ViewportY() == 0 && Screen::Width() == Screen::WindowWidth() &&
      Screen::Height() == Screen::WindowHeight())
    return false;
  // Takes screen pixels, as ToScreen returns them. The comparisons are strict, so a point exactly
  // on the strip's edge still belongs to the screen.
  return at.x < 0 || at.y < 0 || at.x > static_cast<float>(Screen::Width()) ||
         at.y > static_cast<float>(Screen::Height());
}

}  // namespace

// touchScreen_ overrides detection: 1 means present, 0 or another value above means absent, and a
// negative value leaves the question to SDL, which is asked only when video is up.
bool Input::TouchScreenPresent() const {
  if (touchScreen_ >= 0) return touchScreen_ == 1;
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0;
}

// A key press settles it even on a device with a touch screen. Otherwise a touch screen, or a
// touch as the last input, rules the keyboard out; a mouse or gamepad used last does not.
bool Input::KeyboardLikely() const {
  if (lastDevice_ == Device::Keyboard) return true;
  return !TouchScreenPresent() && lastDevice_ != Device::Touch;
}

// Runs in two passes: the first notes which device was used last, so the handlers in the second
// already see the new one. Only presses count there, so a drifting stick, a moving mouse or a
// release does not change the device.
void Input::HandleSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: lastDevice_ = Device::Keyboard; break;
    case SDL_FINGERDOWN: lastDevice_ = Device::Touch; break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also turns touches into mouse events. Counting those would overwrite Touch with Mouse
      // on every tap.
      if (e.button.which != SDL_TOUCH_MOUSEID) lastDevice_ = Device::Mouse;
      break;
    case SDL_CONTROLLERBUTTONDOWN: lastDevice_ = Device::Gamepad; break;
    default: break;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
      // Both handlers see the same event because they treat repeats differently: text editing uses
      // some of them, while the controls take only the first press.
      HandleEditKey(e);
      HandleKey(e, true);
      break;
    case SDL_TEXTINPUT: QueueText(e.text.text); break;
    case SDL_KEYUP: HandleKey(e, false); break;
    case SDL_MOUSEBUTTONDOWN: HandleMouseButton(e, true); break;
    case SDL_MOUSEBUTTONUP: HandleMouseButton(e, false); break;
    case SDL_MOUSEMOTION: HandleMouseMotion(e); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: HandleFinger(e); break;
    case SDL_CONTROLLERAXISMOTION: HandlePadAxis(e); break;
    case SDL_CONTROLLERBUTTONDOWN: HandlePadButton(e, true); break;
    case SDL_CONTROLLERBUTTONUP: HandlePadButton(e, false); break;
    // The same field means two things: a device index when a pad is added, but the instance id
    // when one is removed. OpenPad and ClosePad each expect their own kind.
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    default: break;
  }
}

void Input::HandleKey(const SDL_Event& e, bool down) {
  // A key held down sends repeated key-down events with no change of state, so the control is
  // written only on the real press and release.
  if (e.key.repeat != 0) return;
  if (const char* path = KeyPath(e.key.keysym.scancode)) SetControlValue(path, down ? 1.0f : 0.0f, kSdlSource);
}

// Queues editing keys for text entry, apart from the control values HandleKey writes for the same
// press. Typed characters arrive separately, through SDL_TEXTINPUT.
void Input::HandleEditKey(const SDL_Event& e) {
  switch (e.key.keysym.scancode) {
    // Held down, Backspace repeats as it does in every text box.
    case SDL_SCANCODE_BACKSPACE: QueueTextKey(TextEditKey::Backspace); break;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      // Repeats are skipped here, so holding Enter submits once, and holding Escape likewise
      // cancels once.
      if (e.key.repeat == 0) QueueTextKey(TextEditKey::Submit);
      break;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:  // a phone's back key
      if (e.key.repeat == 0) QueueTextKey(TextEditKey::Cancel);
      break;
    default: break;
  }
}

void Input::EndFrame() { SyncTextInput(); }

void Input::SyncTextInput() {
  // SDL's text entry is shared by the whole process, so only the current Input may switch it; a
  // second instance would undo the first one's choice.
  if (Current() != this) return;
  InputField* field = InputField::Focused();
  const bool want = field != nullptr;
  // Compared before textInputActive_ is overwritten on the next line; the other way round it would
  // never show a change.
  const bool changed = want != textInputActive_;
  textInputActive_ = want;
  // Headless runs and tests have no video subsystem: the wish is kept, nothing is asked.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  // Compares ids so that the rectangle is sent when focus reaches a different field, not on every
  // frame.
  if (want && field->InstanceId() != textInputField_) {
    // Where the field is, so the platform can keep its keyboard or candidate list clear.
    if (const RectTransform* rt = field->gameObject().GetComponent<RectTransform>()) {
      // Reverses FromWindow: adds the strip's offset, flips to a top-left origin and divides
      // pixels into points. With window height 1440, ratio 2 and no offset, a field at y 200 and
      // 80 high has its top at 280, giving y = (1440 - 280) / 2 = 580 and a height of 40 points.
      const Rect r = UiLayout::ScreenRect(*rt);
      const Vector2 k = PixelsPerPoint(SDL_GetKeyboardFocus());
      const float x = r.x + static_cast<float>(Screen::ViewportX());
      const float top = r.y + r.height + static_cast<float>(Screen::ViewportY());
      SDL_Rect where{static_cast<int>(x / k.x),
                     static_cast<int>((static_cast<float>(Screen::WindowHeight()) - top) / k.y),
                     static_cast<int>(r.width / k.x), static_cast<int>(r.height / k.y)};
      SDL_SetTextInputRect(&where);
    }
  }
  // Reset to 0 when nothing has focus, so returning to the same field later sends its rectangle
  // again.
  textInputField_ = want ? field->InstanceId() : 0;
  // The desktop starts with text entry on; the first frame switches it to what we want.
  if (changed || !textInputSynced_) {
    if (want) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
    // Set only here, past the video check. A wish recorded before video was up is therefore still
    // applied on the first call with video, even though changed is false by then.
    textInputSynced_ = true;
  }
}

void Input::HandleMouseButton(const SDL_Event& e, bool down) {
  // Mouse events SDL makes from touches are dropped, since HandleFinger already reports those
  // fingers; a tap would otherwise arrive as two pointers.
  if (e.button.which == SDL_TOUCH_MOUSEID) return;
  const char* path = nullptr;
  PointerButton button = PointerButton::Left;
  // The button's flag in mouseButtonsHeld_. Left and right held together make 3, and releasing
  // left leaves 2. Other mouse buttons return before anything is changed.
  int bit = 0;
  switch (e.button.button) {
    case SDL_BUTTON_LEFT: path = "<Mouse>/leftButton"; button = PointerButton::Left; bit = 1; break;
    case SDL_BUTTON_RIGHT: path = "<Mouse>/rightButton"; button = PointerButton::Right; bit = 2; break;
    case SDL_BUTTON_MIDDLE: path = "<Mouse>/middleButton"; button = PointerButton::Middle; bit = 4; break;
    default: return;
  }
  Vector2 at = FromWindow(e.button.windowID, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
  Vector2 before = mousePosition_;
  mousePosition_ = at;
  // Written before the bars check, so the position follows the mouse even for a press that is then
  // ignored.
  SetControlValue("<Mouse>/position", at, kSdlSource);
  // A release always goes through, so that nothing stays held; one with no press
  // before it reaches nobody.
  if (down && InBars(at)) return;
  SetControlValue(path, down ? 1.0f : 0.0f, kSdlSource);
  if (down) {
    // A press in the bars never gets this far, so its flag stays clear and dragging from there
    // into the screen sends no Move.
    mouseButtonsHeld_ |= bit;
  } else {
    mouseButtonsHeld_ &= ~bit;
  }
  // Pointer id 0 is the mouse; HandleFinger numbers its pointers from 1, so the two cannot
  // collide.
  PushPointer(down ? PointerPhase::Down : PointerPhase::Up, 0, at, before, button);
}

void Input::HandleMouseMotion(const SDL_Event& e) {
  if (e.motion.which == SDL_TOUCH_MOUSEID) return;
  Vector2 at = FromWindow(e.motion.windowID, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
  Vector2 before = mousePosition_;
  mousePosition_ = at;
  SetControlValue("<Mouse>/position", at, kSdlSource);
  // With no button held, motion only updates the position control and no pointer event is sent.
  if (mouseButtonsHeld_ != 0) {
    // A move carries one button, so the first held in the order left, right, middle stands for
    // all: flags 6 (right and middle) report Right.
    PointerButton button = (mouseButtonsHeld_ & 1) != 0   ? PointerButton::Left
                           : (mouseButtonsHeld_ & 2) != 0 ? PointerButton::Right
                                                          : PointerButton::Middle;
    PushPointer(PointerPhase::Move, 0, at, before, button);
  }
}

void Input::HandleFinger(const SDL_Event& e) {
  const SDL_TouchFingerEvent& f = e.tfinger;
  // The opposite of the touch-made mouse events: touches SDL makes from the mouse are skipped, as
  // the mouse handlers cover them.
  if (f.touchId == SDL_MOUSE_TOUCHID) return;
  // SDL gives fingers in fractions of the window.
  Vector2 at = ToScreen(f.x * static_cast<float>(Screen::WindowWidth()),
                        (1.0f - f.y) * static_cast<float>(Screen::WindowHeight()));
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == f.fingerId; });

  if (e.type == SDL_FINGERDOWN) {
    if (it != touches_.end()) return;  // already down
    // Not followed either: its moves and lift are then a finger never seen going down.
    if (InBars(at)) return;
    // A new primary touch only once every finger has lifted.
    if (touches_.empty()) {
      primaryFinger_ = f.fingerId;
      primaryDown_ = true;
    }
    // Takes the lowest free id, so ids stay small and are used again after a lift: with 1 and 3
    // down, the next finger gets 2.
    int id = 1;
    while (std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.pointerId == id; })) ++id;
    touches_.push_back({f.fingerId, id, at});
    if (f.fingerId == primaryFinger_) {
      SetControlValue("<Touchscreen>/primaryTouch/position", at, kSdlSource);
      SetControlValue("<Touchscreen>/primaryTouch/press", 1.0f, kSdlSource);
    }
    PushPointer(PointerPhase::Down, id, at, at, PointerButton::Left);
    return;
  }

  if (it == touches_.end()) return;  // a finger we never saw go down
  // Position and id are copied out now because erase below invalidates the iterator, and the Up
  // event still needs both.
  Vector2 before = it->position;
  int id = it->pointerId;
  // Once the primary finger lifts, the others are not promoted: with A and B down, lifting A
  // releases the primary press, and B goes on only as a pointer.
  bool primary = primaryDown_ && f.fingerId == primaryFinger_;
  if (primary) SetControlValue("<Touchscreen>/primaryTouch/position", at, kSdlSource);
  if (e.type == SDL_FINGERMOTION) {
    it->position = at;
    PushPointer(PointerPhase::Move, id, at, before, PointerButton::Left);
  } else {
    // HandleSdlEvent passes only down, up and motion here, so this branch is the lift. The entry
    // goes whatever the position, even over the bars, so no finger stays held.
    touches_.erase(it);
    if (primary) {
      primaryDown_ = false;
      SetControlValue("<Touchscreen>/primaryTouch/press", 0.0f, kSdlSource);
    }
    PushPointer(PointerPhase::Up, id, at, before, PointerButton::Left);
  }
}

void Input::HandlePadAxis(const SDL_Event& e) {
  int axis = e.caxis.axis;
  // The axis number indexes pad.axes below, so anything outside SDL's known axes has to stop here.
  if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return;
  // Creates an entry with no handle if this pad was not opened; OpenPad can fill the handle in
  // later, and ClosePad allows for its absence.
  Pad& pad = pads_[e.caxis.which];
  pad.axes[axis] = AxisValue(e.caxis.value);
  InputSourceId source = PadSource(e.caxis.which);
  // SDL's sticks point down for positive y; ours point up.
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
    case SDL_CONTROLLER_AXIS_LEFTY:
      // An event brings one axis only, so the other comes from the values kept in pad.axes. With x
      // stored as 0.6, a y event of 0.8 is judged as a stick of length 1, not as 0.8 alone.
      SetControlValue("<Gamepad>/leftStick",
                      StickDeadZone({pad.axes[SDL_CONTROLLER_AXIS_LEFTX], -pad.axes[SDL_CONTROLLER_AXIS_LEFTY]}),
                      source);
      break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
    case SDL_CONTROLLER_AXIS_RIGHTY:
      SetControlValue("<Gamepad>/rightStick",
                      StickDeadZone({pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], -pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]}),
                      source);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      // A trigger pushes one way only, so a negative reading counts as released.
      SetControlValue("<Gamepad>/leftTrigger", std::max(0.0f, pad.axes[axis]), source);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      SetControlValue("<Gamepad>/rightTrigger", std::max(0.0f, pad.axes[axis]), source);
      break;
    default: break;
  }
}

void Input::HandlePadButton(const SDL_Event& e, bool down) {
  // Each pad writes under a source of its own, which keeps two pads holding the same button apart
  // and lets ClosePad release just one of them.
  if (const char* path = PadButtonPath(e.cbutton.button))
    SetControlValue(path, down ? 1.0f : 0.0f, PadSource(e.cbutton.which));
}

void Input::OpenPad(int deviceIndex) {
  SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
  if (handle == nullptr) {
    Log::Warning("game controller " + std::to_string(deviceIndex) + " could not be opened (" + SDL_GetError() + ")");
    return;
  }
  // The device index is good only for opening. Later events name the pad by its instance id, so
  // that is the key in pads_.
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
  Pad& pad = pads_[id];
  // Only a set handle means the pad is already open; an entry without one may have been made by an
  // axis event.
  if (pad.handle != nullptr) {
    SDL_GameControllerClose(handle);  // already ours; SDL counts the second open
    return;
  }
  // The entry now holds the open controller, and ClosePad gives it back to SDL.
  pad.handle = handle;
}

void Input::ClosePad(int32_t instanceId) {
  auto it = pads_.find(instanceId);
  if (it != pads_.end()) {
    if (it->second.handle != nullptr) SDL_GameControllerClose(it->second.handle);
    pads_.erase(it);
  }
  // Done even when pads_ has no entry, because HandlePadButton writes values under this source
  // without making one.
  ReleaseSource(PadSource(instanceId));
}

}  // namespace engine
