// The match screen over the real match scene: what it shows in each state, the start
// by key and by tap through the pointer path, the on-screen attack button, the way home.
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/input/OnScreenButton.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/SceneMaster.h"
#include "game/match/MatchScreen.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

class MatchScreenTest : public MatchTest {
 protected:
  // Looked up on each call, because a test may load the match twice and the screen of the first
  // scene must not be used for the second.
  MatchScreen& Screen() {
    MatchScreen* s = E().FindObjectOfType<MatchScreen>();
    EXPECT_NE(s, nullptr);
    return *s;
  }
  engine::Input& In() { return *engine::Input::Current(); }
  // Gives the middle of an element in screen coordinates, the form that Tap and QueuePointer take.
  engine::Vector2 CentreOf(engine::GameObject& g) {
    return engine::UiLayout::ScreenRect(*g.GetComponent<engine::RectTransform>()).Center();
  }
};

TEST_F(MatchScreenTest, ShowsTapToFightInWarmUpAndTheControlsInPlay) {
  LoadMatch();
  RunFrames(1);
  MatchScreen& s = Screen();
  EXPECT_TRUE(s.startPanel->ActiveSelf());
  EXPECT_FALSE(s.controls->ActiveSelf());
  EXPECT_TRUE(s.homeButton->ActiveSelf());
  Match().Play();
  // The panels follow the match state when the screen updates, so a frame has to run after each
  // change before they are read.
  RunFrames(1);
  EXPECT_FALSE(s.startPanel->ActiveSelf());
  EXPECT_TRUE(s.controls->ActiveSelf());
  Match().EndGame();
  RunFrames(1);
  EXPECT_FALSE(s.controls->ActiveSelf()) << "no stick once the match is decided";
  EXPECT_FALSE(s.homeButton->ActiveSelf());
}

TEST_F(MatchScreenTest, StartKeysStartTheMatchOnlyWhenPressedAfresh) {
  for (const char* key : {"<Keyboard>/space", "<Keyboard>/enter", "<Gamepad>/buttonSouth", "<Gamepad>/start"}) {
    SCOPED_TRACE(key);
    // Pressed before the scene loads, so the new screen finds the key already down and must wait
    // for a release and a new press.
    In().SetControlValue(key, 1.0f);  // held over from the screen before
    LoadMatch();
    RunFrames(5);
    EXPECT_EQ(Match().CurrentState(), Gameplay::State::WarmUp) << "a key held since before the match is not a start";
    In().SetControlValue(key, 0.0f);
    RunFrames(2);
    In().SetControlValue(key, 1.0f);
    RunFrames(2);
    EXPECT_TRUE(Match().IsPlaying());
    // Released again, so that this key does not count as held while the next one is tried.
    In().SetControlValue(key, 0.0f);
    RunFrames(1);
  }
}

TEST_F(MatchScreenTest, ATapAnywhereOnTheArenaStartsTheMatchButTheHomeButtonGoesHome) {
  LoadMatch();
  RunFrames(1);
  In().Tap({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.3f});
  RunFrames(2);
  EXPECT_TRUE(Match().IsPlaying());

  LoadMatch();
  RunFrames(1);
  In().Tap(CentreOf(*Screen().homeButton));
  RunFrames(4);
  // GetSceneByName gives null for a scene that is not loaded, so the pair shows that Home has
  // replaced the match.
  EXPECT_NE(E().Scenes().GetSceneByName(SceneName(SceneID::Home)), nullptr);
  EXPECT_EQ(E().Scenes().GetSceneByName(SceneName(SceneID::Gameplay)), nullptr);
}

TEST_F(MatchScreenTest, TheAttackButtonHoldsTheAttackControlWhileTouched) {
  LoadMatch();
  Match().Play();
  RunFrames(2);
  auto* button = E().FindObjectOfType<engine::OnScreenButton>();
  ASSERT_NE(button, nullptr);
  const engine::Vector2 at = CentreOf(button->gameObject());
  // Down and Up are queued separately, as a tap would end the touch at once. Both carry pointer id
  // 1, so the release belongs to the same finger.
  In().QueuePointer(engine::PointerPhase::Down, 1, at);
  RunFrames(2);
  EXPECT_TRUE(In().IsPressed("<Gamepad>/buttonSouth"));
  In().QueuePointer(engine::PointerPhase::Up, 1, at);
  RunFrames(2);
  EXPECT_FALSE(In().IsPressed("<Gamepad>/buttonSouth"));
}

}  // namespace
