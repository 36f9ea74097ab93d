// Device events and queued pointers reaching widgets through the pointer dispatch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/OnScreenControl.h"
#include "engine/input/OnScreenJoystick.h"
#include "engine/input/PointerDispatch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Copies the value into a local first, so a call with side effects such as step(...) runs once
// although both components are checked. The streamed letter tells which one was off.
#define EXPECT_VEC2(actual, ex, ey)        \
  do {                                     \
    Vector2 a_ = (actual);                 \
    EXPECT_NEAR(a_.x, (ex), 1e-4f) << "x"; \
    EXPECT_NEAR(a_.y, (ey), 1e-4f) << "y"; \
  } while (0)

// Both anchors sit on the parent's lower left corner, so center counts from there in canvas units
// and the size delta is the whole size. A 200 × 200 panel at (540, 1440) covers x 440 to 640 and y
// 1340 to 1540.
GameObject* Panel(const char* name, GameObject* parent, Vector2 center, Vector2 size) {
  GameObject* o = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetAnchoredPosition(center);
  rt->SetSizeDelta(size);
  o->AddComponent<Image>();
  return o;
}

GameObject* NewCanvas() {
  GameObject* o = GameObject::Create("canvas");
  o->AddComponent<Canvas>();
  return o;
}

SDL_Event PdFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event PdMouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event KeyDown(SDL_Scancode code, int repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.repeat = static_cast<Uint8>(repeat);
  return e;
}
SDL_Event TextInput(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the buffer holds, which leaves the last byte for the
  // terminator; a longer text would be cut, possibly inside a UTF-8 character.
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  return e;
}

class PointerDispatchTest : public test::RuntimeTest {
 protected:
  Input& In() { return *Input::Current(); }
};

TEST_F(PointerDispatchTest, QueuedPointersCarryDeltasAndATapTakesAFreeNumber) {
  In().QueuePointer(PointerPhase::Down, 1, {100, 100});
  In().QueuePointer(PointerPhase::Move, 1, {130, 140});
  EXPECT_EQ(In().Tap({5, 5}), 2);  // 1 is held
  // Queued events become samples when a frame runs, not at the call. The two queued above and the
  // press and lift of the tap then make four.
  EXPECT_TRUE(In().PointerSamples().empty());
  RunFrames(1);
  const auto& s = In().PointerSamples();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].phase, PointerPhase::Down);
  EXPECT_VEC2(s[0].delta, 0, 0);
  EXPECT_EQ(s[1].phase, PointerPhase::Move);
  // Counted from the same pointer's previous event, even inside one frame: (130 - 100, 140 - 100).
  EXPECT_VEC2(s[1].delta, 30, 40);
  EXPECT_EQ(s[2].pointerId, 2);
  EXPECT_EQ(s[3].phase, PointerPhase::Up);
  EXPECT_EQ(s[3].pointerId, 2);

  // A number is free again once its lift is queued.
  In().QueuePointer(PointerPhase::Up, 1, {150, 140});
  EXPECT_EQ(In().Tap({5, 5}), 1);
  RunFrames(1);
  ASSERT_EQ(In().PointerSamples().size(), 3u);
  // Pointer 1's last place outlives the frame: 150 - 130 = 20 across and 140 - 140 = 0 up.
  EXPECT_VEC2(In().PointerSamples()[0].delta, 20, 0);
  // A reused number starts afresh. Carrying on from the lift at (150, 140) would give (-145, -135)
  // here.
  EXPECT_VEC2(In().PointerSamples()[1].delta, 0, 0);
}

// SDL's fingers count from the top left in fractions of the window; its mouse in
// window points from the top left.
TEST_F(PointerDispatchTest, FingersAndTheMouseFromSdlPressButtons) {
  GameObject* canvas = NewCanvas();
  int clicks = 0;
  Panel("button", canvas, {540, 1440}, {200, 200})->AddComponent<Button>()->OnClick().AddListener([&] { ++clicks; });
  // On a 1080 × 1920 screen this is x = 540 and, counted from the bottom, y = 0.75 × 1920 = 1440,
  // the button's centre. Press and lift both arrive before one frame, and the click must still
  // come through.
  In().HandleSdlEvent(PdFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  In().HandleSdlEvent(PdFinger(SDL_FINGERUP, 7, 0.5f, 0.25f));
  RunFrames(1);
  EXPECT_EQ(clicks, 1);
  // 470 points from the top is 1920 - 470 = 1450 from the bottom: 20 right of and 10 above the
  // button's centre.
  In().HandleSdlEvent(PdMouseButton(SDL_MOUSEBUTTONDOWN, 560, 470));
  RunFrames(1);
  In().HandleSdlEvent(PdMouseButton(SDL_MOUSEBUTTONUP, 560, 470));
  RunFrames(1);
  EXPECT_EQ(clicks, 2);
  // The bottom half of the screen is empty.
  In().HandleSdlEvent(PdFinger(SDL_FINGERDOWN, 8, 0.5f, 0.75f));
  In().HandleSdlEvent(PdFinger(SDL_FINGERUP, 8, 0.5f, 0.75f));
  RunFrames(1);
  EXPECT_EQ(clicks, 2);
}

// Forwards the widget's own events, as an on-screen stick control should: only the
// finger that holds the widget moves or releases it.
class StickForwarder : public OnScreenControl {
  KA_COMPONENT(StickForwarder)

 public:
  // Looks the joystick up on its own object, so the joystick has to be added before this
  // component.
  void Awake() override {
    OnScreenJoystick* j = gameObject().GetComponent<OnScreenJoystick>();
    // The listeners are held by the joystick's events, not by this component, so they go through a
    // Ref and do nothing once it no longer resolves.
    Ref<StickForwarder> self(this);
    j->OnDragged().AddListener([self](Vector2 d) {
      if (StickForwarder* s = self.Get()) s->SendValueToControl(d);
    });
    // Without this zero the control would keep the last dragged value after the finger has gone.
    j->OnReleased().AddListener([self] {
      if (StickForwarder* s = self.Get()) s->SendValueToControl(Vector2{});
    });
  }
};

TEST_F(PointerDispatchTest, ATouchDraggingTheJoystickWritesItsStickInCanvasUnits) {
  Screen::SetSize(540, 960);  // a pixel is two canvas units
  GameObject* canvas = NewCanvas();
  GameObject* pad = Panel("joystick", canvas, {300, 400}, {300, 300});
  auto* stick = pad->AddComponent<OnScreenJoystick>();
  GameObject* knob = Panel("Handle", pad, {150, 150}, {100, 100});  // on top, and hit first
  stick->SetHandle(knob->GetComponent<RectTransform>());
  pad->AddComponent<StickForwarder>()->SetControlPath("<Gamepad>/leftStick");
  const Vector2 center = UiLayout::ScreenRect(*pad->GetComponent<RectTransform>()).Center();
  EXPECT_VEC2(center, 150, 200);
  auto step = [&](PointerPhase phase, int id, Vector2 at) {
    In().QueuePointer(phase, id, at);
    RunFrames(2);  // dispatched in the first, latched for readers in the second
    return In().ReadValue<Vector2>("<Gamepad>/leftStick");
  };

  step(PointerPhase::Down, 1, center);
  EXPECT_VEC2(step(PointerPhase::Move, 1, center + Vector2{30, 0}), 0.4f, 0);  // 60 of 150 units
  EXPECT_VEC2(knob->GetComponent<RectTransform>()->AnchoredPosition(), 210, 150);
  // Off the widget it still follows, up to the rim.
  EXPECT_VEC2(step(PointerPhase::Move, 1, center + Vector2{0, 300}), 0, 1);
  // A second finger on the widget neither takes it over nor lets it go.
  step(PointerPhase::Down, 2, center);
  // Had the joystick answered to finger 2, its lift would have written zero; the stick keeps
  // finger 1's full deflection.
  EXPECT_VEC2(step(PointerPhase::Up, 2, center), 0, 1);
  // Measured from the pad's centre, not from the last move: -15 pixels are -30 units, and -30 /
  // 150 = -0.2.
  EXPECT_VEC2(step(PointerPhase::Move, 1, center + Vector2{-15, 0}), -0.2f, 0);
  EXPECT_VEC2(step(PointerPhase::Up, 1, center + Vector2{-15, 0}), 0, 0);
  EXPECT_FALSE(stick->Dragging());
  EXPECT_VEC2(knob->GetComponent<RectTransform>()->AnchoredPosition(), 150, 150);
}

TEST_F(PointerDispatchTest, SdlTextReachesOnlyTheFocusedField) {
  GameObject* canvas = NewCanvas();
  auto* field = Panel("field", canvas, {540, 960}, {600, 100})->AddComponent<InputField>();
  std::vector<std::string> ended;
  field->OnEndEdit().AddListener([&](const std::string& v) { ended.push_back(v); });

  In().HandleSdlEvent(TextInput("lost"));  // nobody is focused
  RunFrames(1);
  EXPECT_EQ(field->Text(), "");
  EXPECT_FALSE(In().TextInputActive());

  field->ActivateInputField();
  RunFrames(1);
  EXPECT_TRUE(In().TextInputActive());
  In().HandleSdlEvent(TextInput("Kim"));
  // These two bytes are one UTF-8 character. The first backspace must take both and the held one
  // the m, which leaves Ki; taking a byte at a time would leave Kim.
  In().HandleSdlEvent(TextInput("\xC3\xAB"));
  In().HandleSdlEvent(KeyDown(SDL_SCANCODE_BACKSPACE));
  In().HandleSdlEvent(KeyDown(SDL_SCANCODE_BACKSPACE, 1));  // held: repeats
  In().HandleSdlEvent(KeyDown(SDL_SCANCODE_RETURN, 1));     // a held Enter ends nothing
  RunFrames(1);
  EXPECT_EQ(field->Text(), "Ki");
  EXPECT_TRUE(field->IsFocused());
  In().HandleSdlEvent(KeyDown(SDL_SCANCODE_RETURN));
  // Sent in the same frame as the Enter before it: the field has to give up focus while the events
  // are worked through, or this text would still get in.
  In().HandleSdlEvent(TextInput("after"));
  RunFrames(1);
  EXPECT_EQ(ended, (std::vector<std::string>{"Ki"}));
  EXPECT_EQ(field->Text(), "Ki");
  EXPECT_FALSE(In().TextInputActive());
}

}  // namespace
