// Playing the screens from the keyboard: the start button on the home screen through
// its shortcut, with the rules that keep a held key or a typed name from pressing it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/AntiDoubleClick.h"
#include "game/foundation/SceneMaster.h"
#include "game/match/Gameplay.h"
#include "game/screens/KeyShortcut.h"
#include "tests/support/TestWorld.h"

namespace {

class KeyShortcutTest : public engine::test::RuntimeTest {
 protected:
  void OpenHome() {
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    RunFrames(2);
  }
  bool MatchLoading() {
    const SceneMaster* sm = SceneMaster::Instance();
    for (const auto& a : sm->sceneActions)
      if (a.sceneID == SceneID::Gameplay) return true;
    return E().Scenes().GetSceneByName(SceneName(SceneID::Gameplay)) != nullptr;
  }
  engine::GameObject& Home(const char* path) { return E().FindGameObject("Home")->transform().Find(path)->gameObject(); }
  void Press(const char* key) {
    engine::Input::Current()->SetControlValue(key, 1.0f);
    RunFrames(2);
  }
  void Release(const char* key) {
    engine::Input::Current()->SetControlValue(key, 0.0f);
    RunFrames(2);
  }
};

TEST_F(KeyShortcutTest, EnterOrSpacePressesPlay) {
  for (const char* key : {"<Keyboard>/enter", "<Keyboard>/space"}) {
    SCOPED_TRACE(key);
    OpenHome();
    ASSERT_FALSE(MatchLoading());
    Press(key);
    EXPECT_TRUE(MatchLoading());
    Release(key);
  }
}

TEST_F(KeyShortcutTest, AKeyHeldFromBeforeMustBeLetGoFirst) {
  engine::Input::Current()->SetControlValue("<Keyboard>/enter", 1.0f);
  OpenHome();
  RunFrames(3);
  EXPECT_FALSE(MatchLoading());
  Release("<Keyboard>/enter");
  Press("<Keyboard>/enter");
  EXPECT_TRUE(MatchLoading());
}

TEST_F(KeyShortcutTest, KeysTypedIntoTheNameFieldPressNothing) {
  OpenHome();
  engine::Input& input = *engine::Input::Current();
  engine::GameObject& field = Home("NameField");
  input.Tap(engine::UiLayout::ScreenRect(*field.GetComponent<engine::RectTransform>()).Center());
  RunFrames(1);
  ASSERT_TRUE(field.GetComponent<engine::InputField>()->IsFocused());
  Press("<Keyboard>/space");
  Release("<Keyboard>/space");
  EXPECT_FALSE(MatchLoading()) << "a space in a name";
  // The Enter that ends the edit is the field's too.
  input.QueueTextKey(engine::TextEditKey::Submit);
  input.SetControlValue("<Keyboard>/enter", 1.0f);
  RunFrames(3);
  EXPECT_FALSE(field.GetComponent<engine::InputField>()->IsFocused());
  EXPECT_FALSE(MatchLoading());
  Release("<Keyboard>/enter");
  Press("<Keyboard>/enter");
  EXPECT_TRUE(MatchLoading());
}

TEST_F(KeyShortcutTest, AButtonThatCannotBePressedIsNotPressedByItsKey) {
  OpenHome();
  engine::GameObject& start = Home("StartButton");
  start.GetComponent<engine::Button>()->SetInteractable(false);
  Press("<Keyboard>/enter");
  Release("<Keyboard>/enter");
  EXPECT_FALSE(MatchLoading()) << "not interactable";
  start.GetComponent<engine::Button>()->SetInteractable(true);
  // Covered by another graphic that takes the pointer.
  engine::GameObject* cover = engine::GameObject::Create("Cover");
  cover->AddComponent<engine::Canvas>()->SetSortingOrder(500);
  cover->AddComponent<engine::RectTransform>();
  cover->AddComponent<engine::Image>();
  RunFrames(1);
  Press("<Keyboard>/enter");
  Release("<Keyboard>/enter");
  EXPECT_FALSE(MatchLoading()) << "covered";
  engine::Object::Destroy(cover);
  RunFrames(1);
  Press("<Keyboard>/enter");
  EXPECT_TRUE(MatchLoading());
}

// A key tapped faster than a frame (down and up inside one event pump) is still a press.
TEST_F(KeyShortcutTest, AKeyTappedWithinOnePumpPressesPlay) {
  OpenHome();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  engine::Input::Current()->HandleSdlEvent(e);
  e.type = SDL_KEYUP;
  engine::Input::Current()->HandleSdlEvent(e);
  RunFrames(2);
  EXPECT_TRUE(MatchLoading());
}

// Every button that leads to another screen acts once for a quick double press, by
// finger or by key: CONTINUE pressed twice within two frames opens the match once.
class DoublePressTest : public KeyShortcutTest {
 protected:
  void OpenResult() {
    E().Scenes().LoadScene(SceneName(SceneID::Gameplay));
    RunFrames(2);
    SceneMaster::Instance()->OpenScene(SceneID::Result);
    RunFrames(2);
    ASSERT_NE(E().Scenes().GetSceneByName(SceneName(SceneID::Result)), nullptr);
  }
  engine::GameObject& Continue() { return E().FindGameObject("Result")->transform().Find("ContinueButton")->gameObject(); }
  engine::Vector2 Centre(engine::GameObject& g) {
    return engine::UiLayout::ScreenRect(*g.GetComponent<engine::RectTransform>()).Center();
  }
  // Runs frames, counting every new match scene that comes up (from the one up now).
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      RunFrames(1);
      const Gameplay* g = Gameplay::Instance();
      if (g != nullptr && g->InstanceId() != seen_) {
        ++loads_;
        seen_ = g->InstanceId();
      }
    }
  }
  void StartCounting() {
    seen_ = Gameplay::Instance() != nullptr ? Gameplay::Instance()->InstanceId() : 0;
    loads_ = 0;
  }
  uint64_t seen_ = 0;
  int loads_ = 0;
};

TEST_F(DoublePressTest, ContinuePressedTwiceWithinTwoFramesOpensTheMatchOnce) {
  // Both presses aim where the button was when the first came: by the second, its
  // screen may be on its way out.
  using Press = std::function<void(engine::Vector2 at)>;
  const Press tap = [](engine::Vector2 at) { engine::Input::Current()->Tap(at); };
  // Down and up before the next frame, as a quick key tap comes.
  const Press enter = [](engine::Vector2) {
    engine::Input::Current()->SetControlValue("<Keyboard>/enter", 1.0f);
    engine::Input::Current()->SetControlValue("<Keyboard>/enter", 0.0f);
  };
  struct Case {
    const char* name;
    Press first, second;
    int framesBetween;
  };
  const std::vector<Case> cases = {
      {"two taps in one frame", tap, tap, 0},
      {"two taps a frame apart", tap, tap, 1},
      {"two taps two frames apart", tap, tap, 2},
      {"two Enter taps a frame apart", enter, enter, 1},
      {"two Enter taps two frames apart", enter, enter, 2},
      {"a tap, then Enter", tap, enter, 1},
      {"Enter, then a tap", enter, tap, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenResult();
    EXPECT_NE(Continue().GetComponent<AntiDoubleClick>(), nullptr);
    const engine::Vector2 at = Centre(Continue());
    StartCounting();
    c.first(at);
    Run(c.framesBetween);
    c.second(at);
    Run(30);
    EXPECT_EQ(loads_, 1);
  }
}

// The other buttons that change screens carry the same guard.
TEST_F(DoublePressTest, EveryButtonThatChangesScreensIsGuarded) {
  struct Case {
    SceneID scene;
    const char* root;
    std::vector<const char*> buttons;
  };
  const std::vector<Case> cases = {
      {SceneID::Home, "Home", {"StartButton"}},
      {SceneID::Result, "Result", {"ContinueButton"}},
      {SceneID::RewardSkin, "RewardSkin", {"ClaimButton", "SkipButton"}},
      {SceneID::RewardArena, "RewardArena", {"ClaimButton", "SkipButton"}},
      {SceneID::Gameplay, "MatchUI", {"HomeButton"}},
  };
  for (const Case& c : cases) {
    E().Scenes().LoadScene(SceneName(c.scene));
    RunFrames(2);
    engine::GameObject* root = E().FindGameObject(c.root);
    ASSERT_NE(root, nullptr) << c.root;
    for (const char* name : c.buttons) {
      SCOPED_TRACE(std::string(c.root) + "/" + name);
      engine::Transform* t = root->transform().Find(name);
      ASSERT_NE(t, nullptr);
      const AntiDoubleClick* guard = t->gameObject().GetComponent<AntiDoubleClick>();
      ASSERT_NE(guard, nullptr);
      EXPECT_EQ(guard->MaskableGraphic.Get(), t->gameObject().GetComponent<engine::Graphic>());
    }
  }
}

TEST_F(DoublePressTest, HomeStartPressedTwiceOpensTheMatchOnce) {
  OpenHome();
  const engine::Vector2 at = Centre(Home("StartButton"));
  StartCounting();
  engine::Input::Current()->Tap(at);
  Run(1);
  engine::Input::Current()->Tap(at);
  Run(30);
  EXPECT_EQ(loads_, 1);
}

}  // namespace
