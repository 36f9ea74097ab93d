/*
 * Drives the Input module as a device or widget would, then checks what actions, callbacks and
 * direct reads report. A test writes control values or hands over SDL events, runs a frame, and
 * compares; a write is latched by the frame after it, so a read made before that frame sees the
 * old state. The fixture makes a new player action map for each test, and PhaseLog turns callbacks
 * into text such as "started performed canceled". The later tests go through on-screen controls
 * and the joystick widget down to the same controls.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputActionAsset.h"
#include "engine/input/OnScreenControl.h"
#include "engine/input/OnScreenJoystick.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

constexpr float kDiag = 0.70710678f;

// Evaluates the expression once and compares both parts, so a failure shows x and y together. The
// preprocessor splits arguments at commas inside braces, so a literal like {1, 0} cannot be
// passed; callers hand over x and y apart.
#define EXPECT_VEC2(actual, ex, ey)            \
  do {                                         \
    Vector2 a_ = (actual);                     \
    EXPECT_NEAR(a_.x, (ex), 1e-4f) << "x";     \
    EXPECT_NEAR(a_.y, (ey), 1e-4f) << "y";     \
  } while (0)

// Every callback of an action, in order, as "phase@frame".
struct PhaseLog {
  struct Call {
    InputActionPhase phase;
    Vector2 value;
    int64_t frame;
  };
  std::vector<Call> calls;

  // One lambda goes into the three lists, so the calls land in one sequence and their order across
  // phases can be checked. The callbacks hold the address of this log, so it must stay where it is
  // for as long as the action may fire.
  void Attach(InputAction& action) {
    auto record = [this](const InputAction::CallbackContext& c) {
      calls.push_back({c.phase, c.ReadValue<Vector2>(), Time::FrameCount()});
    };
    action.started.Add(record);
    action.performed.Add(record);
    action.canceled.Add(record);
  }
  // The phases since `from`, space-separated.
  std::string Phases(size_t from = 0) const {
    // Passing the call count taken before a frame gives the phases of that frame alone; with no
    // calls since then the text is empty.
    std::string out;
    for (size_t i = from; i < calls.size(); ++i) {
      if (!out.empty()) out += ' ';
      switch (calls[i].phase) {
        case InputActionPhase::Started: out += "started"; break;
        case InputActionPhase::Performed: out += "performed"; break;
        case InputActionPhase::Canceled: out += "canceled"; break;
        default: out += "?"; break;
      }
    }
    return out;
  }
};

// Runs test code in Update, after the frame's input has been latched.
class Hook : public Component {
 public:
  std::function<void()> update;
  void Update() override {
    if (update) update();
  }
};

class InputTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The engine owns the module from here on and input_ merely points to it. Likewise move_ and
    // attack_ point into player_. The fatal checks keep the test body from running with a null
    // action.
    input_ = &E().AddModule(std::make_unique<Input>());
    player_ = CreatePlayerActions();
    move_ = player_->FindAction("Move");
    attack_ = player_->FindAction("Attack");
    ASSERT_NE(move_, nullptr);
    ASSERT_NE(attack_, nullptr);
  }
  void TearDown() override {
    // The actions go first, while the input module they read from still exists.
    player_.reset();
    CoreTest::TearDown();
  }
  Input& In() { return *input_; }
  // Writes and runs the frame that latches it.
  void Set(const char* path, float v) {
    In().SetControlValue(path, v);
    RunFrames(1);
  }
  void Set(const char* path, Vector2 v) {
    In().SetControlValue(path, v);
    RunFrames(1);
  }

  Input* input_ = nullptr;
  std::unique_ptr<InputActionMap> player_;
  InputAction* move_ = nullptr;
  InputAction* attack_ = nullptr;
};

// --- bindings -------------------------------------------------------------------------

TEST_F(InputTest, MoveReadsKeyCompositesNormalised) {
  // Expected values follow from right minus left and up minus down, then scaling to length 1: w+d
  // gives (1, 1) and so 0.707 each, while w+s+d leaves (1, 0), already of length 1.
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    Vector2 expected;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {0, 0}},
      {"w", {"<Keyboard>/w"}, {0, 1}},
      {"s", {"<Keyboard>/s"}, {0, -1}},
      {"a", {"<Keyboard>/a"}, {-1, 0}},
      {"d", {"<Keyboard>/d"}, {1, 0}},
      {"w+d", {"<Keyboard>/w", "<Keyboard>/d"}, {kDiag, kDiag}},
      {"s+a", {"<Keyboard>/s", "<Keyboard>/a"}, {-kDiag, -kDiag}},
      {"w+s cancel out", {"<Keyboard>/w", "<Keyboard>/s"}, {0, 0}},
      {"w+s+d", {"<Keyboard>/w", "<Keyboard>/s", "<Keyboard>/d"}, {1, 0}},
      {"up arrow", {"<Keyboard>/upArrow"}, {0, 1}},
      {"left arrow", {"<Keyboard>/leftArrow"}, {-1, 0}},
      {"right+down arrows", {"<Keyboard>/rightArrow", "<Keyboard>/downArrow"}, {kDiag, -kDiag}},
      {"left+right arrows", {"<Keyboard>/leftArrow", "<Keyboard>/rightArrow"}, {0, 0}},
      {"path case ignored", {"<KEYBOARD>/W"}, {0, 1}},
  };
  move_->Enable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys stay down until they are let go; without this the ones of the case before would add to
    // this one.
    In().ReleaseAll();
    for (const char* key : c.keys) In().SetControlValue(key, 1.0f);
    RunFrames(1);
    EXPECT_VEC2(move_->ReadValue<Vector2>(), c.expected.x, c.expected.y);
  }
}

TEST_F(InputTest, CompositeModesReadPartsDifferently) {
  // The modes differ in two ways. The digital ones turn a part into 0 or 1, so a push of 0.4
  // counts as nothing, while Analog keeps it. DigitalNormalized also scales the diagonal to length
  // 1, where Digital leaves (1, 1).
  struct Case {
    const char* name;
    Vector2CompositeMode mode;
    float up, down, right;
    Vector2 expected;
  };
  const std::vector<Case> cases = {
      {"normalised diagonal", Vector2CompositeMode::DigitalNormalized, 1, 0, 1, {kDiag, kDiag}},
      {"digital diagonal", Vector2CompositeMode::Digital, 1, 0, 1, {1, 1}},
      {"analog keeps part values", Vector2CompositeMode::Analog, 0.4f, 0, 1, {1, 0.4f}},
      {"digital ignores a light push", Vector2CompositeMode::DigitalNormalized, 0.4f, 0, 1, {1, 0}},
      {"analog opposite parts", Vector2CompositeMode::Analog, 0.4f, 0.4f, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputAction a("Pad", InputActionType::Value);
    a.AddCompositeBinding(
        {"<Gamepad>/dpad/up", "<Gamepad>/dpad/down", "<Gamepad>/dpad/left", "<Gamepad>/dpad/right", c.mode});
    a.Enable();
    In().SetControlValue("<Gamepad>/dpad/up", c.up);
    In().SetControlValue("<Gamepad>/dpad/down", c.down);
    In().SetControlValue("<Gamepad>/dpad/right", c.right);
    RunFrames(1);
    EXPECT_VEC2(a.ReadValue<Vector2>(), c.expected.x, c.expected.y);
  }
}

TEST_F(InputTest, StickValueIsSeenFromTheNextFrameAndStrongestBindingWins) {
  move_->Enable();
  In().SetControlValue("<Gamepad>/leftStick", Vector2{0.3f, -0.4f});
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 0);
  EXPECT_VEC2(In().ReadValue<Vector2>("<Gamepad>/leftStick"), 0, 0);
  RunFrames(1);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0.3f, -0.4f);
  // Read as a float, a vector gives its length: sqrt(0.09 + 0.16) = 0.5. W has the length 1 and so
  // beats the stick, which returns when W is let go; the two are not added up.
  EXPECT_NEAR(move_->ReadValue<float>(), 0.5f, 1e-5f);

  // W pushes further than the half-tilted stick, so it wins while held.
  Set("<Keyboard>/w", 1.0f);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 1);
  Set("<Keyboard>/w", 0.0f);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0.3f, -0.4f);
}

TEST_F(InputTest, EveryReaderInAFrameSeesTheSameState) {
  move_->Enable();
  std::vector<Vector2> seen;
  auto* hook = GameObject::Create("hook")->AddComponent<Hook>();
  // In the first frame one value is stored before the write, so it sends 1 * 0.25; in the second
  // there are four, which sends 1.0. Reads after the write must still give the value the frame
  // began with: 0 three times, then 0.25 three times.
  hook->update = [&] {
    seen.push_back(move_->ReadValue<Vector2>());
    In().SetControlValue("<Gamepad>/leftStick", Vector2{0, static_cast<float>(seen.size()) * 0.25f});
    seen.push_back(move_->ReadValue<Vector2>());
    seen.push_back(In().ReadValue<Vector2>("<Gamepad>/leftStick"));
  };
  RunFrames(2);
  ASSERT_EQ(seen.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_VEC2(seen[i], 0, 0);
  // The write of the first frame, never the one made during the second.
  for (int i = 3; i < 6; ++i) EXPECT_VEC2(seen[i], 0, 0.25f);
}

// --- phases ---------------------------------------------------------------------------

TEST_F(InputTest, ButtonStartsAndPerformsOnPressAndCancelsOnRelease) {
  PhaseLog log;
  log.Attach(*attack_);
  attack_->Enable();
  RunFrames(2);
  EXPECT_EQ(log.Phases(), "");

  Set("<Keyboard>/space", 1.0f);
  const int64_t pressFrame = Time::FrameCount();
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_EQ(log.calls[0].frame, pressFrame);
  EXPECT_EQ(log.calls[1].frame, pressFrame);
  EXPECT_TRUE(attack_->WasPressedThisFrame());
  EXPECT_TRUE(attack_->IsPressed());
  // A held button rests in Performed, whereas a value action that is pushed rests in Started, as
  // ValueActionFollowsTheStick shows.
  EXPECT_EQ(attack_->phase(), InputActionPhase::Performed);
  EXPECT_FLOAT_EQ(attack_->ReadValue<float>(), 1.0f);

  RunFrames(5);  // held: nothing more
  EXPECT_EQ(log.Phases(), "started performed");
  EXPECT_FALSE(attack_->WasPressedThisFrame());
  EXPECT_TRUE(attack_->IsPressed());

  // A second binding joining and leaving while the first holds changes nothing.
  Set("<Gamepad>/buttonSouth", 1.0f);
  // The action counts as pressed while one of its bindings is, so the pad neither starts it again
  // nor ends it by letting go.
  Set("<Gamepad>/buttonSouth", 0.0f);
  EXPECT_EQ(log.Phases(), "started performed");

  Set("<Keyboard>/space", 0.0f);
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_EQ(log.calls[2].frame, Time::FrameCount());
  EXPECT_TRUE(attack_->WasReleasedThisFrame());
  EXPECT_FALSE(attack_->IsPressed());
  EXPECT_EQ(attack_->phase(), InputActionPhase::Waiting);

  RunFrames(3);
  EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(InputTest, AttackHandlerOnStartedAndCanceledRunsOncePerPress) {
  // The fighter registers one handler for both phases and skips the canceled one.
  int attacks = 0;
  // A press gives started and later canceled, so the handler runs twice per press and counts one
  // of them: three rounds make 3, not 6.
  auto handler = [&](const InputAction::CallbackContext& c) {
    if (!c.canceled()) ++attacks;
  };
  attack_->started.Add(handler);
  attack_->canceled.Add(handler);
  attack_->Enable();
  for (int i = 0; i < 3; ++i) {
    Set("<Gamepad>/buttonSouth", 1.0f);
    RunFrames(2);
    Set("<Gamepad>/buttonSouth", 0.0f);
  }
  EXPECT_EQ(attacks, 3);
}

TEST_F(InputTest, ValueActionFollowsTheStick) {
  // A value action starts when the value leaves zero, performs when it changes and cancels at
  // zero. An unchanged value is silent, and a small one such as (0, -0.1) is still a push, so step
  // 6 is performed and not canceled.
  struct Step {
    Vector2 stick;
    const char* phases;  // callbacks in this frame
  };
  const std::vector<Step> steps = {
      {{0.5f, 0}, "started performed"},
      {{0.5f, 0}, ""},
      {{0.6f, 0.2f}, "performed"},
      {{0, 0}, "canceled"},
      {{0, 0}, ""},
      {{0, -1}, "started performed"},
      {{0, -0.1f}, "performed"},
      {{0, 0}, "canceled"},
  };
  PhaseLog log;
  log.Attach(*move_);
  move_->Enable();
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    size_t before = log.calls.size();
    Set("<Gamepad>/leftStick", steps[i].stick);
    EXPECT_EQ(log.Phases(before), steps[i].phases);
    for (size_t k = before; k < log.calls.size(); ++k) {
      const Vector2 expected = log.calls[k].phase == InputActionPhase::Canceled ? Vector2{} : steps[i].stick;
      EXPECT_VEC2(log.calls[k].value, expected.x, expected.y);
    }
    EXPECT_EQ(move_->phase(), steps[i].stick == Vector2{} ? InputActionPhase::Waiting : InputActionPhase::Started);
  }
}

TEST_F(InputTest, DisabledActionReadsZeroAndFiresNothing) {
  PhaseLog log;
  log.Attach(*attack_);
  log.Attach(*move_);
  EXPECT_FALSE(attack_->enabled());
  EXPECT_EQ(attack_->phase(), InputActionPhase::Disabled);

  // The controls do change; it is the disabled actions that hide it, from reads and callbacks
  // alike.
  In().SetControlValue("<Keyboard>/space", 1.0f);
  In().SetControlValue("<Keyboard>/d", 1.0f);
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "");
  EXPECT_FLOAT_EQ(attack_->ReadValue<float>(), 0);
  EXPECT_FALSE(attack_->IsPressed());
  EXPECT_FALSE(attack_->WasPressedThisFrame());
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 0);
}

TEST_F(InputTest, DisablingAnActionInProgressCancelsItOnce) {
  PhaseLog log;
  log.Attach(*move_);
  move_->Enable();
  Set("<Keyboard>/d", 1.0f);
  ASSERT_EQ(log.Phases(), "started performed");

  move_->Disable();  // at once, not at the next frame
  EXPECT_EQ(log.Phases(), "started performed canceled");
  EXPECT_VEC2(log.calls.back().value, 0, 0);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 0);
  EXPECT_EQ(move_->phase(), InputActionPhase::Disabled);

  // Keys changing while the action is off must leave no trace, and the second Disable has nothing
  // left to cancel, so the count stays at 3.
  Set("<Keyboard>/d", 0.0f);
  Set("<Keyboard>/a", 1.0f);
  move_->Disable();  // twice is harmless
  EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(InputTest, EnablingReadsTheCurrentState) {
  Set("<Gamepad>/leftStick", Vector2{0, 1});
  Set("<Keyboard>/space", 1.0f);
  PhaseLog moveLog, attackLog;
  moveLog.Attach(*move_);
  attackLog.Attach(*attack_);
  player_->Enable();
  EXPECT_TRUE(player_->enabled());

  // Straight away, without a frame.
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 1);
  EXPECT_TRUE(attack_->IsPressed());
  EXPECT_EQ(moveLog.Phases() + attackLog.Phases(), "");

  // A pushed value starts at the next frame; a button already held waits for a new press.
  RunFrames(1);
  EXPECT_EQ(moveLog.Phases(), "started performed");
  EXPECT_EQ(attackLog.Phases(), "");
  Set("<Keyboard>/space", 0.0f);
  EXPECT_EQ(attackLog.Phases(), "");
  Set("<Keyboard>/space", 1.0f);
  EXPECT_EQ(attackLog.Phases(), "started performed");
}

TEST_F(InputTest, ActionDisabledInItsOwnCallbackStopsThere) {
  std::vector<std::string> calls;
  // Disable from inside started cancels on the spot. The performed call still due is then dropped,
  // and letting the key go later adds nothing, as the cancel has already been given.
  attack_->started.Add([&](const InputAction::CallbackContext&) {
    calls.push_back("started");
    attack_->Disable();
  });
  attack_->performed.Add([&](const InputAction::CallbackContext&) { calls.push_back("performed"); });
  attack_->canceled.Add([&](const InputAction::CallbackContext&) { calls.push_back("canceled"); });
  attack_->Enable();
  Set("<Keyboard>/space", 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"started", "canceled"}));
  EXPECT_FALSE(attack_->enabled());
  Set("<Keyboard>/space", 0.0f);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(InputTest, CallbacksAreRemovedById) {
  std::vector<std::string> calls;
  int first = attack_->started.Add([&](const InputAction::CallbackContext&) { calls.push_back("first"); });
  // Declared ahead of the Add call, because the lambda captures it by reference and needs the id,
  // which is known only once Add has returned.
  int once = 0;
  once = attack_->started.Add([&](const InputAction::CallbackContext&) {
    calls.push_back("once");
    attack_->started.Remove(once);
    // Added while the list runs: first called at the next press.
    attack_->started.Add([&](const InputAction::CallbackContext&) { calls.push_back("late"); });
  });
  EXPECT_NE(first, once);
  EXPECT_EQ(attack_->started.Count(), 2u);
  attack_->Enable();

  Set("<Keyboard>/space", 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "once"}));
  // The press left two callbacks, first and late, since once removed itself. Removing first leaves
  // 1; a second removal and an id that is not in the list answer false.
  EXPECT_TRUE(attack_->started.Remove(first));
  EXPECT_FALSE(attack_->started.Remove(first));
  EXPECT_FALSE(attack_->started.Remove(12345));
  EXPECT_EQ(attack_->started.Count(), 1u);

  // A held button does not start again, so it has to be let go before the next press can reach
  // late.
  calls.clear();
  Set("<Keyboard>/space", 0.0f);
  Set("<Keyboard>/space", 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

// --- sets -----------------------------------------------------------------------------

TEST_F(InputTest, PlayerSetHasMoveAndAttack) {
  EXPECT_EQ(player_->name(), "Player");
  EXPECT_EQ(move_->type(), InputActionType::Value);
  EXPECT_EQ(attack_->type(), InputActionType::Button);
  EXPECT_EQ(move_->actionMap(), player_.get());
  EXPECT_EQ(player_->FindAction("attack"), attack_);
  EXPECT_EQ(player_->FindAction("Jump"), nullptr);
  EXPECT_FALSE(player_->enabled());

  // The mouse belongs to the UI: a click is no attack.
  attack_->Enable();
  Set("<Mouse>/leftButton", 1.0f);
  EXPECT_FALSE(attack_->IsPressed());
  Set("<Keyboard>/space", 1.0f);
  EXPECT_TRUE(attack_->IsPressed());
}

TEST_F(InputTest, AssetFindsActionsByMapAndName) {
  InputActionAsset asset("Controls");
  InputActionMap& ui = asset.AddActionMap("UI");
  InputAction& submit = ui.AddAction("Submit");
  InputActionMap& player = asset.AddActionMap(CreatePlayerActions());
  EXPECT_EQ(asset.FindActionMap("player"), &player);
  // A path with a slash looks in the named map alone, so UI/Move finds nothing though Player has a
  // Move. A bare name is searched for across the maps: Move is found although UI was added first.
  EXPECT_EQ(asset.FindAction("Player/Move"), player.FindAction("Move"));
  EXPECT_EQ(asset.FindAction("Move"), player.FindAction("Move"));
  EXPECT_EQ(asset.FindAction("Submit"), &submit);
  EXPECT_EQ(asset.FindAction("UI/Move"), nullptr);
  EXPECT_EQ(asset.FindAction("Nowhere/Move"), nullptr);

  LogCapture capture;
  // Adding a name twice returns the action already there and logs a message, so a caller gets a
  // usable action either way and the map does not grow.
  EXPECT_EQ(&ui.AddAction("Submit"), &submit);
  EXPECT_EQ(capture.Count("input action map 'UI' already has an action 'Submit'"), 1);
  EXPECT_EQ(ui.actions().size(), 1u);

  asset.Enable();
  EXPECT_TRUE(submit.enabled() && player.FindAction("Attack")->enabled());
  asset.Disable();
  EXPECT_FALSE(asset.enabled());
}

// --- sources --------------------------------------------------------------------------

TEST_F(InputTest, OneWriterLettingGoDoesNotCancelAnother) {
  PhaseLog log;
  log.Attach(*attack_);
  attack_->Enable();
  // Two pads hold the south button; one lets go.
  In().SetControlValue("<Gamepad>/buttonSouth", 1.0f, Input::PadSource(1));
  // The control keeps a value per source. After pad 2 writes 0, pad 1 still holds 1, so the button
  // stays pressed; it is released once pad 1 lets go too.
  In().SetControlValue("<Gamepad>/buttonSouth", 1.0f, Input::PadSource(2));
  RunFrames(1);
  In().SetControlValue("<Gamepad>/buttonSouth", 0.0f, Input::PadSource(2));
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed");
  In().ReleaseControl("<Gamepad>/buttonSouth", Input::PadSource(1));
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed canceled");
}

// --- SDL events -----------------------------------------------------------------------

SDL_Event Key(Uint32 type, SDL_Scancode code) {
  // The key is given by scancode, its place on the keyboard, and the keycode is not filled in, so
  // the handler has to work from scancodes.
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}
SDL_Event PadButton(Uint32 type, SDL_JoystickID pad, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  return e;
}
SDL_Event PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}
SDL_Event PadRemoved(SDL_JoystickID pad) {
  // For a removal SDL puts the instance id in which, the same number that button and axis events
  // carry; that is how the pad's held controls can be found and let go.
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = pad;
  return e;
}
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  // The default for which stands for a real mouse; passing SDL_TOUCH_MOUSEID makes the event one
  // that SDL derives from a touch.
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
  // Positions are fractions of the window from 0 to 1. SDL_MOUSE_TOUCHID as the device marks a
  // touch that SDL derives from the mouse.
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST_F(InputTest, SdlKeyDownReachesTheAttackAction) {
  PhaseLog log;
  log.Attach(*attack_);
  attack_->Enable();
  In().HandleSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed");
  In().HandleSdlEvent(Key(SDL_KEYUP, SDL_SCANCODE_SPACE));
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed canceled");
}

TEST_F(InputTest, SdlEventsSetTheirControls) {
  // Worked numbers: for the stick half way, 16384 / 32767 is 0.5, less 0.125 and divided by 0.8
  // gives about 0.469; 2000 is 0.061, below 0.125, so it reads 0. Heights are turned over: mouse y
  // 200 becomes 1920 - 200 = 1720, and a finger at (0.5, 0.25) becomes (540, 1920 - 480 = 1440).
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    const char* path;
    // Buttons and keys have one number, which is found in x; hence (1, 0) for pressed.
    Vector2 expected;
  };
  // The default screen is 1080 x 1920; SDL counts y from the top.
  const std::vector<Case> cases = {
      {"key down", {Key(SDL_KEYDOWN, SDL_SCANCODE_W)}, "<Keyboard>/w", {1, 0}},
      {"key up", {Key(SDL_KEYDOWN, SDL_SCANCODE_UP), Key(SDL_KEYUP, SDL_SCANCODE_UP)}, "<Keyboard>/upArrow", {0, 0}},
      {"pad button",
       {PadButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A)},
       "<Gamepad>/buttonSouth",
       {1, 0}},
      {"pad button by alias", {PadButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A)}, "<Gamepad>/a", {1, 0}},
      {"stick right", {PadAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 32767)}, "<Gamepad>/leftStick", {1, 0}},
      {"stick up is SDL's negative y", {PadAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -32767)}, "<Gamepad>/leftStick", {0, 1}},
      {"stick noise in the dead zone", {PadAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 2000)}, "<Gamepad>/leftStick", {0, 0}},
      {"stick half way, rescaled past the dead zone",
       {PadAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 16384)},
       "<Gamepad>/leftStick",
       {(16384.0f / 32767.0f - 0.125f) / 0.8f, 0}},
      {"trigger", {PadAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)}, "<Gamepad>/rightTrigger", {1, 0}},
      {"removed pad lets go",
       {PadButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A), PadRemoved(3)},
       "<Gamepad>/buttonSouth",
       {0, 0}},
      {"mouse button", {MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)}, "<Mouse>/leftButton", {1, 0}},
      {"mouse position from the bottom", {MouseMotion(100, 200)}, "<Mouse>/position", {100, 1720}},
      {"mouse made up from a touch is dropped",
       {MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_TOUCH_MOUSEID)},
       "<Mouse>/leftButton",
       {0, 0}},
      {"finger down presses the primary touch",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)},
       "<Touchscreen>/primaryTouch/press",
       {1, 0}},
      {"primary touch position", {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)}, "<Touchscreen>/position", {540, 1440}},
      {"finger up releases it",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Finger(SDL_FINGERUP, 7, 0.5f, 0.25f)},
       "<Touchscreen>/primaryTouch/press",
       {0, 0}},
      {"a second finger is not the primary one",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f),
        Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f)},
       "<Touchscreen>/primaryTouch/position",
       {540, 1440}},
      {"touch made up from the mouse is dropped",
       {Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f, SDL_MOUSE_TOUCHID)},
       "<Touchscreen>/primaryTouch/press",
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases end with something held. ReleaseAll and a frame bring the controls back to
    // rest before the next events come in.
    In().ReleaseAll();
    RunFrames(1);
    for (const SDL_Event& e : c.events) In().HandleSdlEvent(e);
    // Where the control comes to rest: a press let go in the same pump is seen for one
    // frame first.
    RunFrames(2);
    InputValue v = In().ReadControl(c.path);
    EXPECT_VEC2(v.vector, c.expected.x, c.expected.y);
  }
}

// A press is seen by the frame that reads it, however short: a 12 ms tap inside one
// event pump, or a key let go and pressed again before the next frame.
TEST_F(InputTest, PressesAndReleasesWithinOnePumpAreSeenOnce) {
  using Pump = std::vector<SDL_Event>;
  // A tap within one pump would be lost if a frame read just the final state. So the press is
  // shown for one frame and the release in the next, giving the values 1, 0, 0. A key held, let go
  // and pressed again is the mirror image: 0, then 1.
  struct Case {
    const char* name;
    const char* path;
    Pump before;              // pumped and settled before the frames below
    std::vector<Pump> pumps;  // pumps[i] arrives before frame i
    std::vector<const char*> phases;  // the action's callbacks in frame i
    std::vector<float> values;        // what the control reads in frame i
  };
  const SDL_Event f3Down = Key(SDL_KEYDOWN, SDL_SCANCODE_F3), f3Up = Key(SDL_KEYUP, SDL_SCANCODE_F3);
  const std::vector<Case> cases = {
      {"key tap", "<Keyboard>/f3", {}, {{f3Down, f3Up}}, {"started performed", "canceled", ""}, {1, 0, 0}},
      {"pad button tap",
       "<Gamepad>/buttonSouth",
       {},
       {{PadButton(SDL_CONTROLLERBUTTONDOWN, 3, SDL_CONTROLLER_BUTTON_A),
         PadButton(SDL_CONTROLLERBUTTONUP, 3, SDL_CONTROLLER_BUTTON_A)}},
       {"started performed", "canceled", ""},
       {1, 0, 0}},
      {"mouse click",
       "<Mouse>/leftButton",
       {},
       {{MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), MouseButton(SDL_MOUSEBUTTONUP, 10, 10)}},
       {"started performed", "canceled", ""},
       {1, 0, 0}},
      {"finger tap",
       "<Touchscreen>/press",
       {},
       {{Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), Finger(SDL_FINGERUP, 7, 0.5f, 0.5f)}},
       {"started performed", "canceled", ""},
       {1, 0, 0}},
      {"two taps in one pump press once",
       "<Keyboard>/f3",
       {},
       {{f3Down, f3Up, f3Down, f3Up}},
       {"started performed", "canceled", ""},
       {1, 0, 0}},
      {"a tap in each of two pumps presses twice",
       "<Keyboard>/f3",
       {},
       {{f3Down, f3Up}, {f3Down, f3Up}},
       {"started performed", "canceled", "started performed", "canceled", ""},
       {1, 0, 1, 0, 0}},
      {"held, let go and pressed again",
       "<Keyboard>/f3",
       {f3Down},
       {{f3Up, f3Down}},
       {"canceled", "started performed", ""},
       {0, 1, 1}},
      {"a press that stays is no tap", "<Keyboard>/f3", {}, {{f3Down}}, {"started performed", "", ""}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    In().ReleaseAll();
    InputAction action("Toggle", InputActionType::Button);
    action.AddBinding(c.path);
    for (const SDL_Event& e : c.before) In().HandleSdlEvent(e);
    // Gives what the case before left, and the events in before, time to settle while the action
    // is not yet listening.
    RunFrames(2);
    action.Enable();
    if (!c.before.empty()) {
      // Enabled while held: it waits for a fresh press, so press it afresh first.
      for (const SDL_Event& e : c.before) {
        // Turns the recorded down event into its key-up, which works for key events only, so
        // before may hold nothing but key presses.
        SDL_Event up = e;
        up.type = SDL_KEYUP;
        In().HandleSdlEvent(up);
      }
      RunFrames(1);
      for (const SDL_Event& e : c.before) In().HandleSdlEvent(e);
      RunFrames(1);
      ASSERT_TRUE(action.IsPressed());
    }
    PhaseLog log;
    log.Attach(action);
    for (size_t i = 0; i < c.phases.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      // The length of phases sets the number of frames, and values must be as long. There may be
      // fewer pumps; the remaining frames run without new events, which is where a delayed release
      // shows up.
      if (i < c.pumps.size())
        for (const SDL_Event& e : c.pumps[i]) In().HandleSdlEvent(e);
      const size_t before = log.calls.size();
      RunFrames(1);
      EXPECT_EQ(log.Phases(before), c.phases[i]);
      EXPECT_EQ(action.WasPressedThisFrame(), std::string(c.phases[i]).find("started") != std::string::npos);
      EXPECT_FLOAT_EQ(In().ReadValue<float>(c.path), c.values[i]);
    }
  }
}

TEST_F(InputTest, DirectWritesWithinOneFrameAreLatchedToo) {
  PhaseLog log;
  log.Attach(*attack_);
  attack_->Enable();
  // An on-screen button pressed and lifted by one pointer dispatch.
  In().SetControlValue("<Gamepad>/buttonSouth", 1.0f, 5);
  // Both writes come from the same source, 5, so the second takes back the first and is not a
  // different writer letting go.
  In().SetControlValue("<Gamepad>/buttonSouth", 0.0f, 5);
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed");
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed canceled");
  // A stick flicked out and back reads its furthest point for the frame, and a value
  // action follows it as it did a held stick.
  PhaseLog moves;
  moves.Attach(*move_);
  move_->Enable();
  In().SetControlValue("<Gamepad>/leftStick", Vector2{0, 0.9f});
  In().SetControlValue("<Gamepad>/leftStick", Vector2{0, 0.2f});
  In().SetControlValue("<Gamepad>/leftStick", Vector2{});
  RunFrames(1);
  // The frame reads 0.9, the longest of the three writes, rather than the last one, and the final
  // zero follows one frame later.
  EXPECT_VEC2(In().ReadValue<Vector2>("<Gamepad>/leftStick"), 0, 0.9f);
  RunFrames(1);
  EXPECT_VEC2(In().ReadValue<Vector2>("<Gamepad>/leftStick"), 0, 0);
  EXPECT_EQ(moves.Phases(), "started performed canceled");
}

TEST_F(InputTest, TapsFasterThanFramesQueueButNeverLagFar) {
  PhaseLog log;
  log.Attach(*attack_);
  attack_->Enable();
  // A tap in every pump: each needs a frame pressed and one released, so not all of
  // them can show; half of them at least do, and the last state comes within a few
  // frames of the last tap, never later.
  constexpr int kTaps = 10;
  // The press and its release are written with no frame between them. At two frames per tap, 10
  // frames have room for 5 presses, hence the lower bound; showing all 10 would take 20 frames and
  // let the input run far behind.
  for (int i = 0; i < kTaps; ++i) {
    In().SetControlValue("<Keyboard>/space", 1.0f);
    In().SetControlValue("<Keyboard>/space", 0.0f);
    RunFrames(1);
  }
  const int64_t lastTap = Time::FrameCount();
  // More frames than the allowed lag of 3, so a callback that came too late would be in the log
  // and fail the check.
  RunFrames(10);
  int presses = 0;
  for (const auto& call : log.calls) {
    presses += call.phase == InputActionPhase::Started ? 1 : 0;
    EXPECT_LE(call.frame, lastTap + 3);
  }
  EXPECT_GE(presses, kTaps / 2);
  EXPECT_LE(presses, kTaps);
  EXPECT_FALSE(attack_->IsPressed());
  EXPECT_EQ(attack_->phase(), InputActionPhase::Waiting);
}

TEST_F(InputTest, PauseLetsGoOfEveryControl) {
  PhaseLog log;
  log.Attach(*move_);
  log.Attach(*attack_);
  player_->Enable();
  auto* stick = GameObject::Create("stick")->AddComponent<OnScreenControl>();
  stick->SetControlPath("<Gamepad>/leftStick");
  In().HandleSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  stick->SendValueToControl(Vector2{0, 1});
  RunFrames(1);
  ASSERT_EQ(log.Phases(), "started performed started performed");
  E().SetApplicationPaused(true);
  RunFrames(1);
  EXPECT_EQ(log.Phases(), "started performed started performed canceled canceled");
  // Back from the pause the key is up, even though its key-up never came.
  E().SetApplicationPaused(false);
  // A key-down for a key still counted as held would be no new press. WasPressedThisFrame has to
  // be true, so the pause must have cleared the key.
  In().HandleSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  RunFrames(1);
  EXPECT_TRUE(attack_->WasPressedThisFrame());
}

TEST_F(InputTest, PointerSamplesArriveWithTheNextFrame) {
  In().HandleSdlEvent(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  In().HandleSdlEvent(Finger(SDL_FINGERDOWN, 9, 0.25f, 0.5f));
  In().HandleSdlEvent(Finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f));
  In().HandleSdlEvent(MouseMotion(10, 10));  // no button held: not a pointer sample
  EXPECT_TRUE(In().PointerSamples().empty());
  RunFrames(1);
  const auto& s = In().PointerSamples();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].phase, PointerPhase::Down);
  // Fingers get small numbers of their own in the order they land: SDL's 7 and 9 become 1 and 2,
  // and 0 is kept for the mouse.
  EXPECT_EQ(s[0].pointerId, 1);
  EXPECT_EQ(s[1].pointerId, 2);
  EXPECT_EQ(s[2].phase, PointerPhase::Move);
  EXPECT_EQ(s[2].pointerId, 1);
  // x is 0.6 * 1080 = 648 and y is 1920 - 0.5 * 1920 = 960; the step from 0.5 to 0.6 is 0.1 * 1080
  // = 108.
  EXPECT_VEC2(s[2].position, 648, 960);
  EXPECT_VEC2(s[2].delta, 108, 0);

  // Finger 1 lifts; a new finger takes the lowest free number.
  In().HandleSdlEvent(Finger(SDL_FINGERUP, 7, 0.6f, 0.5f));
  // Finger 7 has given back number 1 by now, within the same pump, so 11 gets it and not 3; 9
  // still holds 2.
  In().HandleSdlEvent(Finger(SDL_FINGERDOWN, 11, 0.1f, 0.1f));
  In().HandleSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5));
  RunFrames(1);
  ASSERT_EQ(In().PointerSamples().size(), 3u);
  EXPECT_EQ(In().PointerSamples()[0].phase, PointerPhase::Up);
  EXPECT_EQ(In().PointerSamples()[1].pointerId, 1);
  EXPECT_EQ(In().PointerSamples()[2].pointerId, 0);  // the mouse
  // Samples last for one frame; with no new events the list is empty, though fingers and the mouse
  // button are still down.
  RunFrames(1);
  EXPECT_TRUE(In().PointerSamples().empty());
}

// --- on-screen controls ---------------------------------------------------------------

// Keeps its path in a field of its own, as the game's stick control does.
class FieldPathControl : public OnScreenControl {
  KA_COMPONENT(FieldPathControl)

 public:
  // The test writes m_ControlPath directly, without SetControlPath, so a value gets through only
  // if the base class asks ControlPath() for the path when it sends.
  const std::string& ControlPath() const override { return m_ControlPath; }
  void SetControlPath(std::string path) override { m_ControlPath = std::move(path); }
  std::string m_ControlPath;
};

TEST_F(InputTest, OnScreenControlDrivesMoveThroughTheLeftStick) {
  PhaseLog log;
  log.Attach(*move_);
  move_->Enable();
  auto* stick = GameObject::Create("stick")->AddComponent<FieldPathControl>();
  stick->m_ControlPath = "<Gamepad>/leftStick";
  EXPECT_EQ(stick->ControlPath(), "<Gamepad>/leftStick");

  stick->SendValueToControl(Vector2{0.6f, 0.8f});
  RunFrames(1);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0.6f, 0.8f);
  EXPECT_EQ(log.Phases(), "started performed");

  // A pad stick tilted a little: the on-screen stick's release does not mask it.
  In().SetControlValue("<Gamepad>/leftStick", Vector2{0.2f, 0}, Input::PadSource(0));
  // Sending zero ends the push of this control alone; as the pad writes under a source of its own,
  // its 0.2 comes through.
  stick->SendValueToControl(Vector2{});
  RunFrames(1);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0.2f, 0);
  In().ReleaseControl("<Gamepad>/leftStick", Input::PadSource(0));

  // Disabling lets go; sends while disabled are dropped.
  stick->SendValueToControl(Vector2{0, 1});
  RunFrames(1);
  // Two effects are checked at once: the push up is let go, and the later send is dropped. A
  // result of (1, 0) would mean the send got through.
  stick->SetEnabled(false);
  stick->SendValueToControl(Vector2{1, 0});
  RunFrames(1);
  EXPECT_VEC2(move_->ReadValue<Vector2>(), 0, 0);
  EXPECT_EQ(log.Phases().substr(log.Phases().size() - 8), "canceled");
}

TEST_F(InputTest, OnScreenControlLetsGoOfItsOldPath) {
  auto* button = GameObject::Create("button")->AddComponent<OnScreenControl>();
  button->SetControlPath("<Keyboard>/space");
  button->SendValueToControl(1.0f);
  RunFrames(1);
  EXPECT_TRUE(In().IsPressed("<Keyboard>/space"));
  // The press on space is not undone by hand; changing the path must do so, or the key would stay
  // down with nobody left to release it.
  button->SetControlPath("<Gamepad>/buttonSouth");
  button->SendValueToControl(1.0f);
  RunFrames(1);
  EXPECT_FALSE(In().IsPressed("<Keyboard>/space"));
  EXPECT_TRUE(In().IsPressed("<Gamepad>/buttonSouth"));
  button->gameObject().SetActive(false);
  RunFrames(1);
  EXPECT_FALSE(In().IsPressed("<Gamepad>/buttonSouth"));
}

// --- the joystick widget --------------------------------------------------------------

PointerEventData At(Vector2 position, int pointerId = 1) {
  PointerEventData e;
  e.position = position;
  e.pointerId = pointerId;
  return e;
}

TEST_F(InputTest, JoystickClampsTheHandleToItsRange) {
  // Offsets are in canvas units. On the 540 wide screen 30 pixels are 60 units, and 60 / 150 is
  // 0.4. A drag of (-300, -400) is 500 long and shrinks by 150 / 500 to (-90, -120). The dead zone
  // blanks the direction, not the handle: 30 / 150 = 0.2 is under 0.25, so the direction is 0
  // while the offset stays 30. Past it, 0.4 stays 0.4, unlike a pad stick, whose value is
  // rescaled.
  struct Case {
    const char* name;
    int screenWidth, screenHeight;  // the canvas fits the width of 1080
    float range, deadZone;
    Vector2 drag;  // screen pixels from the touch-down point
    Vector2 offset, direction;
  };
  const std::vector<Case> cases = {
      {"inside the range", 1080, 1920, 150, 0, {30, 40}, {30, 40}, {0.2f, 40.0f / 150}},
      {"past the range", 1080, 1920, 150, 0, {300, 0}, {150, 0}, {1, 0}},
      {"past the range on a diagonal", 1080, 1920, 150, 0, {-300, -400}, {-90, -120}, {-0.6f, -0.8f}},
      {"half-size screen: pixels count double", 540, 960, 150, 0, {30, 0}, {60, 0}, {0.4f, 0}},
      {"half-size screen, clamped", 540, 960, 150, 0, {75, 75}, {150 * kDiag, 150 * kDiag}, {kDiag, kDiag}},
      {"smaller range", 1080, 1920, 100, 0, {50, 0}, {50, 0}, {0.5f, 0}},
      {"inside the dead zone", 1080, 1920, 150, 0.25f, {30, 0}, {30, 0}, {0, 0}},
      {"past the dead zone, not rescaled", 1080, 1920, 150, 0.25f, {60, 0}, {60, 0}, {0.4f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen::SetSize(c.screenWidth, c.screenHeight);
    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    GameObject* obj = GameObject::Create("joystick", &canvas->transform());
    auto* stick = obj->AddComponent<OnScreenJoystick>();
    EXPECT_FLOAT_EQ(stick->MovementRange(), OnScreenJoystick::kDefaultMovementRange);
    stick->SetMovementRange(c.range);
    stick->SetDeadZone(c.deadZone);
    const Vector2 down{400, 300};
    stick->OnPointerDown(At(down));
    stick->OnDrag(At(down + c.drag));
    EXPECT_VEC2(stick->HandleOffset(), c.offset.x, c.offset.y);
    EXPECT_VEC2(stick->Direction(), c.direction.x, c.direction.y);
    EXPECT_LE(stick->Direction().Magnitude(), 1.0f + 1e-5f);
    // The joystick is a child of the canvas and goes with it; a frame runs before the next case
    // builds its own pair.
    Object::Destroy(canvas);
    RunFrames(1);
  }
}

TEST_F(InputTest, JoystickFollowsOnlyItsPointerAndReleasesToZero) {
  GameObject* obj = GameObject::Create("joystick");
  auto* stick = obj->AddComponent<OnScreenJoystick>();
  GameObject* knob = GameObject::Create("handle", &obj->transform());
  auto* handle = knob->AddComponent<RectTransform>();
  // A resting place away from zero shows that the widget adds its offset to it: 5 + 75 = 80 during
  // the drag, and back to (5, 5) on release.
  handle->SetAnchoredPosition({5, 5});
  stick->SetHandle(handle);
  std::vector<Vector2> dragged;
  int released = 0;
  stick->OnDragged().AddListener([&](Vector2 d) { dragged.push_back(d); });
  stick->OnReleased().AddListener([&] { ++released; });

  stick->OnDrag(At({500, 500}));  // no press yet: ignored
  EXPECT_TRUE(dragged.empty());

  stick->OnPointerDown(At({100, 100}, 1));
  stick->OnPointerDown(At({900, 900}, 2));  // a second finger does not take it over
  stick->OnDrag(At({175, 100}, 1));
  stick->OnDrag(At({900, 0}, 2));
  stick->OnPointerUp(At({900, 0}, 2));
  EXPECT_TRUE(stick->Dragging());
  ASSERT_EQ(dragged.size(), 1u);
  // From 100 to 175 is 75, half the default range. The single entry shows that the drag of pointer
  // 2 was ignored.
  EXPECT_VEC2(dragged[0], 0.5f, 0);
  EXPECT_VEC2(handle->AnchoredPosition(), 80, 5);
  EXPECT_EQ(released, 0);

  stick->OnPointerUp(At({175, 100}, 1));
  EXPECT_FALSE(stick->Dragging());
  EXPECT_EQ(released, 1);
  EXPECT_VEC2(stick->Direction(), 0, 0);
  EXPECT_VEC2(stick->HandleOffset(), 0, 0);
  EXPECT_VEC2(handle->AnchoredPosition(), 5, 5);

  // Paused or switched off mid-drag, it lets go as a lifted finger would.
  stick->OnPointerDown(At({100, 100}, 3));
  stick->OnDrag(At({100, 200}, 3));
  // Pausing must release once and resuming must not release again, so the count goes from 1 to 2.
  E().SetApplicationPaused(true);
  E().SetApplicationPaused(false);
  EXPECT_EQ(released, 2);
  EXPECT_FALSE(stick->Dragging());
  stick->OnPointerDown(At({100, 100}, 3));
  stick->OnDrag(At({100, 200}, 3));
  obj->SetActive(false);
  EXPECT_EQ(released, 3);
  EXPECT_VEC2(stick->Direction(), 0, 0);
}

// The game's pattern: the widget's direction while dragging, zero when the finger lifts,
// even when there is no widget at all.
class ForwardingStick : public OnScreenControl, public IPointerUpHandler {
  KA_COMPONENT(ForwardingStick)

 public:
  void Awake() override {
    // Looked up once, at Awake, so the widget has to be on the object by then; the test adds it
    // first. With no widget the reference stays empty, no listener is added, and OnPointerUp still
    // sends zero by itself.
    joystick = gameObject().GetComponent<OnScreenJoystick>();
    if (OnScreenJoystick* j = joystick.Get()) j->OnDragged().AddListener([this](Vector2 d) { SendValueToControl(d); });
  }
  void OnPointerUp(const PointerEventData&) override { SendValueToControl(Vector2{}); }
  Ref<OnScreenJoystick> joystick;
};

TEST_F(InputTest, DraggingTheStickWidgetMovesThePlayer) {
  for (bool withWidget : {true, false}) {
    SCOPED_TRACE(withWidget ? "with widget" : "without widget");
    // Declared before the action, so it is destroyed after it, and its address stays good for the
    // callbacks.
    PhaseLog log;
    InputAction move("Move", InputActionType::Value);
    move.AddBinding("<Gamepad>/leftStick");
    log.Attach(move);
    move.Enable();

    GameObject* obj = GameObject::Create("stick");
    if (withWidget) obj->AddComponent<OnScreenJoystick>();
    auto* control = obj->AddComponent<ForwardingStick>();
    control->SetControlPath("<Gamepad>/leftStick");
    // Without a widget, stand in for a stick that was left pushed.
    if (!withWidget) control->SendValueToControl(Vector2{0, 1});

    // The drag covers 150 pixels upwards, the full default range, which gives (0, 1). Without the
    // widget the value sent by hand gives the same reading, so both rounds share their checks.
    EventSystem::PointerDown(*obj, At({200, 200}));
    EventSystem::Drag(*obj, At({200, 350}));
    RunFrames(1);
    EXPECT_VEC2(move.ReadValue<Vector2>(), 0, 1);
    EXPECT_EQ(log.Phases(), "started performed");

    // The zero comes from ForwardingStick's own pointer-up handler, the one path both rounds have
    // in common.
    EventSystem::PointerUp(*obj, At({200, 350}));
    RunFrames(1);
    EXPECT_VEC2(move.ReadValue<Vector2>(), 0, 0);
    EXPECT_EQ(log.Phases(), "started performed canceled");
    Object::Destroy(obj);
    RunFrames(1);
  }
}

}  // namespace
