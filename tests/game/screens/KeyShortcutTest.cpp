// Playing the screens from the keyboard: the start button on the home screen through
// its shortcut, with the rules that keep a held key or a typed name from pressing it.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/SceneMaster.h"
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

}  // namespace
