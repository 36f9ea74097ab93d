// Asking before a fight is left (and standing still meanwhile), and the first match's
// control hints, which name keys or gestures by what the player has.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/TimeScale.h"
#include "game/match/LeaveMatchDialog.h"
#include "game/match/MatchScreen.h"
#include "game/match/TutorialHints.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

class LeaveDialogTest : public MatchTest {
 protected:
  engine::Input& Keys() { return *engine::Input::Current(); }
  MatchScreen& MatchUi() { return *E().FindObjectOfType<MatchScreen>(); }
  LeaveMatchDialog& Dialog() { return *MatchUi().leaveDialog.Get(); }
  void TapObject(const std::string& path) {
    engine::GameObject* g = E().Scenes().GetSceneByName(SceneName(SceneID::Gameplay))->FindByPath(path);
    ASSERT_NE(g, nullptr) << path;
    ASSERT_TRUE(g->ActiveInHierarchy()) << path;
    Keys().Tap(engine::UiLayout::ScreenRect(*g->GetComponent<engine::RectTransform>()).Center());
    RunFrames(2);
  }
  void PressKey(const char* key) {
    Keys().SetControlValue(key, 1.0f);
    RunFrames(2);
    Keys().SetControlValue(key, 0.0f);
    RunFrames(2);
  }
};

TEST_F(LeaveDialogTest, HomeMidFightAsksAndTheFightStandsStillUntilAnswered) {
  LoadMatch();
  Match().Play();
  RunFrames(30);
  ASSERT_TRUE(MatchUi().leaveDialog);
  TapObject("MatchUI/HomeButton");
  EXPECT_TRUE(Dialog().IsAsking());
  EXPECT_TRUE(Dialog().panel->ActiveSelf());
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.0f);
  EXPECT_TRUE(Loaded(SceneID::Gameplay)) << "still in the match";

  // Nothing moves while the question is up.
  const engine::Vector3 before = Match().Player()->character->transform().Position();
  const float clock = engine::Time::TimeSinceStart();
  RunFrames(60);
  EXPECT_EQ(Match().Player()->character->transform().Position(), before);
  EXPECT_FLOAT_EQ(engine::Time::TimeSinceStart(), clock);
  EXPECT_TRUE(Match().IsPlaying());

  // The HOME button under the backdrop takes no second tap; staying resumes the fight.
  TapObject("MatchUI/LeaveDialog/Panel/Box/StayButton");
  EXPECT_FALSE(Dialog().IsAsking());
  EXPECT_FALSE(Dialog().panel->ActiveSelf());
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
  RunSeconds(1);  // past the HOME button's guard against double taps
  EXPECT_TRUE(Match().IsPlaying());

  // Asked again and answered the other way: home, with the clock running again.
  TapObject("MatchUI/HomeButton");
  ASSERT_TRUE(Dialog().IsAsking());
  TapObject("MatchUI/LeaveDialog/Panel/Box/LeaveButton");
  RunFrames(4);
  EXPECT_TRUE(Loaded(SceneID::Home));
  EXPECT_FALSE(Loaded(SceneID::Gameplay));
  EXPECT_FLOAT_EQ(TimeScale::Current(), 1.0f);
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(LeaveDialogTest, EscapeAsksAndEscapeAgainStays) {
  LoadMatch();
  Match().Play();
  RunFrames(5);
  PressKey("<Keyboard>/escape");
  ASSERT_TRUE(Dialog().IsAsking());
  PressKey("<Keyboard>/escape");
  EXPECT_FALSE(Dialog().IsAsking()) << "the second press answers, it does not ask again";
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
}

TEST_F(LeaveDialogTest, AQuestionLeftOpenNeverOutlivesTheMatch) {
  LoadMatch();
  Match().Play();
  RunFrames(5);
  Dialog().Ask();
  ASSERT_FLOAT_EQ(engine::Time::TimeScale(), 0.0f);
  // The scene goes some other way (a service, a debug tool): the pause goes with it.
  E().Scenes().LoadScene("Home");
  RunFrames(3);
  EXPECT_FLOAT_EQ(TimeScale::Current(), 1.0f);
}

TEST(InputDeviceTest, KeysAreNamedWhereAKeyboardIsLikely) {
  using D = engine::Input::Device;
  struct Case {
    bool touchScreen;
    D last;
    bool keyboard;
  };
  const Case cases[] = {
      {false, D::None, true},       // a computer, nothing pressed yet
      {false, D::Mouse, true},      //
      {false, D::Touch, false},     // a touch on a machine that reports no touch screen
      {true, D::None, false},       // a phone before any input
      {true, D::Touch, false},      //
      {true, D::Gamepad, false},    //
      {true, D::Keyboard, true},    // a phone with a keyboard that has just been used
      {false, D::Keyboard, true},
  };
  engine::Input input;
  for (const Case& c : cases) {
    input.SetTouchScreenPresent(c.touchScreen);
    input.SetLastDevice(c.last);
    EXPECT_EQ(input.KeyboardLikely(), c.keyboard) << c.touchScreen << " " << static_cast<int>(c.last);
  }
  // A tap stands for a finger.
  input.SetTouchScreenPresent(false);
  input.SetLastDevice(D::Keyboard);
  input.Tap({10, 10});
  EXPECT_EQ(input.LastDevice(), D::Touch);
}

class HintsTest : public LeaveDialogTest {
 protected:
  TutorialHints& Hints() { return *E().FindObjectOfType<TutorialHints>(); }
  std::string Shown() {
    const engine::Text* t = Hints().hint.Get();
    return t != nullptr && t->gameObject().ActiveInHierarchy() ? t->GetText() : std::string();
  }
};

TEST_F(HintsTest, TheFirstMatchTeachesMovingPunchingAndWinningInTurn) {
  for (bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard ? "keyboard" : "touch screen");
    Keys().SetTouchScreenPresent(!keyboard);
    Keys().SetLastDevice(engine::Input::Device::None);
    LoadMatch();
    // The first match is the tutorial; the second pass teaches in whatever came next.
    if (!keyboard) {
      ASSERT_EQ(Match().levelName, "level-tutorial");
    }
    Hints().arena = Match().levelName;
    EXPECT_EQ(Shown(), "") << "nothing before the fight";
    EXPECT_EQ(Hints().keyHint->ActiveSelf(), keyboard) << "\"or press Space\" only with a keyboard";
    Match().Play();
    RunFrames(2);
    EXPECT_EQ(Shown(), keyboard ? "WASD or arrows to move" : "Drag to move");
    EXPECT_EQ(Hints().shadow->GetText(), Shown());

    // Moving on: the next line at once.
    engine::Transform& body = Match().Player()->character->transform();
    body.SetPosition(body.Position() + engine::Vector3{TutorialHints::kMoveMetres + 0.5f, 0, 0});
    RunFrames(2);
    EXPECT_EQ(Shown(), keyboard ? "Press Space to punch" : "Tap HIT to punch");
    PressKey(keyboard ? "<Keyboard>/space" : "<Gamepad>/buttonSouth");
    EXPECT_EQ(Shown(), "Knock someone out!");
    RunSeconds(TutorialHints::kLastStepSeconds + 0.1f);
    EXPECT_EQ(Shown(), "") << "the last line goes by itself";
  }
}

TEST_F(HintsTest, AnIdlePlayerStillSeesEveryLineAndOtherArenasShowNone) {
  Keys().SetTouchScreenPresent(true);
  LoadMatch();
  Match().Play();
  RunFrames(2);
  EXPECT_EQ(Shown(), "Drag to move");
  RunSeconds(TutorialHints::kStepSeconds + 0.1f);
  EXPECT_EQ(Shown(), "Tap HIT to punch");

  LoadMatch();
  ASSERT_NE(Match().levelName, "level-tutorial");
  Match().Play();
  RunFrames(2);
  EXPECT_EQ(Shown(), "");
}

}  // namespace
