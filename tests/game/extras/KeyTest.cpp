// Keys: lying and collected, who may collect them, the overlay, and the installation's
// appearance index.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Prefs.h"
#include "game/extras/CollectKeyUI.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "tests/game/extras/KeyTestSupport.h"

using key_test::KeyTest;

namespace {

// Nothing in this test assigns the trigger, model or effect; it checks what a key made by MakeKey
// already has.
TEST_F(KeyTest, AKeyLiesWithItsModelShownItsEffectHiddenAndItsTriggerFound) {
  engine::LogCapture log;
  Key::Holding = true;  // held from an earlier match
  Key* key = MakeKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
  EXPECT_FALSE(Key::Holding) << "a new key clears the flag";
  ASSERT_TRUE(key->model);
  ASSERT_TRUE(key->fx);
  EXPECT_TRUE(key->model->ActiveSelf());
  EXPECT_FALSE(key->fx->ActiveSelf());
  ASSERT_TRUE(key->triggerCollider);
  // The reference must be the collider on the key's own object, since switching off another one
  // would leave the key collectable.
  EXPECT_EQ(key->triggerCollider.Get(), key->gameObject().GetComponent<engine::Collider>());
  EXPECT_TRUE(key->triggerCollider->IsTrigger());
  EXPECT_TRUE(key->triggerCollider->Enabled());
  EXPECT_EQ(key->gameObject().Layer(), PickupLayer());
}

TEST_F(KeyTest, AFighterWalkingInCollectsItOnce) {
  Key* key = MakeKey();
  engine::GameObject* fighter = Body(CharacterLayer());
  // The fighter exists but stands elsewhere, so these frames show that its mere presence collects
  // nothing.
  RunFrames(3);
  EXPECT_FALSE(Key::Holding);

  Walk(fighter, key);
  EXPECT_TRUE(Key::Holding);
  EXPECT_FALSE(key->model->ActiveSelf());
  EXPECT_TRUE(key->fx->ActiveSelf());
  // With the collider off, the physics world has no trigger left to report for this key.
  EXPECT_FALSE(key->triggerCollider->Enabled());
  ASSERT_EQ(Device().Played().size(), 1u);
  EXPECT_EQ(Device().Played()[0].clip, "collect-04");
  EXPECT_FLOAT_EQ(Device().Played()[0].volume, 1.0f);

  // The fighter leaves first so that coming back is a new contact. Neither that nor a second
  // fighter may play the sound again.
  WalkAway(fighter);
  Walk(fighter, key);
  Walk(Body(CharacterLayer(), "Other"), key);
  EXPECT_EQ(Device().Played().size(), 1u) << "a collected key never lies again";
  EXPECT_FALSE(key->model->ActiveSelf());
  EXPECT_TRUE(Key::Holding);
}

TEST_F(KeyTest, TwoFightersInTheSameStepLeaveTheSameCollectedKey) {
  Key* key = MakeKey();
  engine::GameObject* a = Body(CharacterLayer(), "A");
  // Starts far from the key, so that no contact happens before both fighters are moved in
  // together.
  engine::GameObject* b = Body(CharacterLayer(), "B", {50, 1, -50});
  RunFrames(3);
  // Both land within 0.2 of the key, on opposite sides and with no frame in between, so one
  // physics step sees both overlaps.
  a->transform().SetPosition(key->transform().Position() + engine::Vector3{0.2f, 0.9f, 0});
  b->transform().SetPosition(key->transform().Position() + engine::Vector3{-0.2f, 0.9f, 0});
  RunFrames(3);
  EXPECT_TRUE(Key::Holding);
  EXPECT_FALSE(key->model->ActiveSelf());
  EXPECT_TRUE(key->fx->ActiveSelf());
  EXPECT_FALSE(key->triggerCollider->Enabled());
  // The second contact may already be on its way when the first one switches the collider off, so
  // one or two sounds are accepted. The final state must be the same in both cases.
  const int plays = Device().CountPlayed("collect-04");
  EXPECT_GE(plays, 1);
  EXPECT_LE(plays, 2) << "at most one sound per contact reported in that step";
}

TEST_F(KeyTest, NoOtherLayerEverCollects) {
  // Straight to the key's own rule, for every layer but the fighters'.
  Key* key = MakeKey();
  for (int layer = 0; layer < engine::Layers::kCount; ++layer) {
    if (layer == CharacterLayer()) continue;
    engine::GameObject* thing = Body(layer, "Thing");
    // Called directly, past the physics world and its layer matrix. This shows that the key itself
    // turns other layers away and doesn't rely on the matrix to filter them.
    key->OnTriggerEnter(*thing->GetComponent<engine::Collider>());
    EXPECT_FALSE(Key::Holding) << "layer " << layer;
    engine::Object::Destroy(thing);
  }
  RunFrames(1);
  EXPECT_TRUE(key->model->ActiveSelf());
  EXPECT_FALSE(key->fx->ActiveSelf());
  EXPECT_TRUE(key->triggerCollider->Enabled());
  EXPECT_TRUE(Device().Played().empty());

  // And through the physics world: weapons and bullets pass through a lying key.
  for (const char* name : {"Weapon", "Bullet", "Default"}) {
    const int layer = engine::Layers::NameToLayer(name);
    ASSERT_GE(layer, 0) << name;
    // Lets the pair collide, so that a key left lying is due to its own rule and not to layers
    // that never meet.
    engine::Physics::Current()->SetLayerCollision(layer, PickupLayer(), true);
    Walk(Body(layer, name), key);
  }
  EXPECT_FALSE(Key::Holding);
  EXPECT_TRUE(key->triggerCollider->Enabled());
  EXPECT_TRUE(Device().Played().empty());
}

// The trigger and the effect are both empty here. Collecting must skip them and still set the
// flag, hide the model and play the sound.
TEST_F(KeyTest, AKeyWithoutColliderStillCollectsWhenTold) {
  engine::GameObject* g = engine::GameObject::Create("BareKey");
  engine::GameObject* model = engine::GameObject::Create("Model", &g->transform());
  Key* key = g->AddComponent<Key>();
  // Assigned after the component was created, so the key must read this field when it is collected
  // and not keep an earlier value.
  key->model = model;  // no effect object either
  EXPECT_FALSE(key->triggerCollider);
  engine::GameObject* fighter = Body(CharacterLayer());
  key->OnTriggerEnter(*fighter->GetComponent<engine::Collider>());
  EXPECT_TRUE(Key::Holding);
  EXPECT_FALSE(model->ActiveSelf());
  EXPECT_EQ(Device().CountPlayed("collect-04"), 1);
}

TEST_F(KeyTest, TheTriggerIsTheFirstColliderOnTheKeyOrBelowIt) {
  engine::GameObject* g = engine::GameObject::Create("Key");
  engine::GameObject* child = engine::GameObject::Create("Volume", &g->transform());
  // The collider sits on a child and is there before the Key is added, because the key looks for
  // it while being created. The parent has none, so the search has to go down.
  auto* sphere = child->AddComponent<engine::SphereCollider>();
  Key* key = g->AddComponent<Key>();
  EXPECT_EQ(key->triggerCollider.Get(), sphere);
}

// What a collected key may find: no overlay at all, one with a widget but no animator, the
// project's template, and that template with a controller that knows the "play" trigger.
enum class Overlay { None, WithoutAnimator, ShippedTemplate, WithController };

struct OverlayCase {
  const char* name;
  Overlay overlay;
  // Looked at only when the case has a widget; without an overlay the value has no effect.
  bool widgetShown;  // after collection
  // Compared only in the case with a controller, since the others have no "play" parameter to
  // read.
  bool triggerSet;
};

class KeyOverlayTest : public KeyTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(KeyOverlayTest, CollectionPlaysTheOverlayWhenThereIsOne) {
  const OverlayCase& c = GetParam();
  engine::LogCapture log;
  engine::GameObject* widget = nullptr;
  engine::Animator* animator = nullptr;
  if (c.overlay == Overlay::ShippedTemplate || c.overlay == Overlay::WithController) {
    engine::GameObject* ui = engine::Instantiate(engine::LoadPrefab("Extras/CollectKeyUI"));
    ASSERT_NE(ui, nullptr);
    // Creating the template is enough for the overlay to register itself; the key later finds it
    // through Instance and not through a reference of its own.
    ASSERT_EQ(CollectKeyUI::Instance(), ui->GetComponent<CollectKeyUI>());
    widget = CollectKeyUI::Instance()->anim.Get();
    animator = CollectKeyUI::Instance()->animator.Get();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator, ui->GetComponent<engine::Animator>());
  } else if (c.overlay == Overlay::WithoutAnimator) {
    // The widget is active in the file; the overlay hides it when it is created.
    engine::Prefab bare{"BareOverlay", *engine::Json::Parse(R"({
        "name": "Overlay", "components": [{"type": "CollectKeyUI", "fields": {"anim": "Anim"}}],
        "children": [{"name": "Anim"}]})")};
    engine::GameObject* ui = engine::Instantiate(&bare);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(CollectKeyUI::Instance(), ui->GetComponent<CollectKeyUI>());
    widget = CollectKeyUI::Instance()->anim.Get();
    ASSERT_NE(widget, nullptr);
    // No animator in the template means an empty reference, and this is the case in which the
    // widget stays hidden after collection.
    EXPECT_FALSE(CollectKeyUI::Instance()->animator);
  }
  if (c.overlay == Overlay::WithController) {
    // The smallest controller with a "play" trigger. Its single state has no transitions, so
    // nothing uses the trigger up and it can still be read after the frames that Walk runs.
    auto controller = engine::AnimatorController::Parse(
        R"({"parameters": [{"name": "play", "type": "trigger"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle"}]}]})",
        "test");
    ASSERT_NE(controller, nullptr);
    animator->SetController(controller);
  }
  if (widget != nullptr) { EXPECT_FALSE(widget->ActiveSelf()) << "hidden at creation"; }

  Key* key = MakeKey();
  Walk(Body(CharacterLayer()), key);
  EXPECT_TRUE(Key::Holding);
  EXPECT_FALSE(key->model->ActiveSelf());
  EXPECT_EQ(Device().CountPlayed("collect-04"), 1);
  // An animator is enough to show the widget, even without a controller: the plain template
  // expects true, the overlay without an animator false.
  if (widget != nullptr) { EXPECT_EQ(widget->ActiveSelf(), c.widgetShown); }
  if (c.overlay == Overlay::WithController) { EXPECT_EQ(animator->GetBool("play"), c.triggerSet); }
  // A missing overlay, animator or controller is an accepted setup, so collecting must not log a
  // warning or an error in any of the four cases.
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, KeyOverlayTest,
    ::testing::Values(OverlayCase{"NoOverlay", Overlay::None, false, false},
                      OverlayCase{"OverlayWithoutAnimator", Overlay::WithoutAnimator, false, false},
                      OverlayCase{"ShippedOverlay", Overlay::ShippedTemplate, true, false},
                      OverlayCase{"OverlayWithController", Overlay::WithController, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyTest, TheOverlayIsForgottenWhenItGoes) {
  engine::GameObject* ui = engine::Instantiate(engine::LoadPrefab("Extras/CollectKeyUI"));
  ASSERT_NE(CollectKeyUI::Instance(), nullptr);
  engine::Object::Destroy(ui);
  RunFrames(1);
  // Instance must be cleared when the object goes, because a later collection would otherwise
  // reach for a destroyed overlay.
  EXPECT_EQ(CollectKeyUI::Instance(), nullptr);

  // A key collected after the overlay is gone behaves as if there had never been one.
  Key* key = MakeKey();
  Walk(Body(CharacterLayer()), key);
  EXPECT_TRUE(Key::Holding);
  EXPECT_EQ(Device().CountPlayed("collect-04"), 1);
}

TEST_F(KeyTest, TheAppearanceIndexIsDrawnOnceAsZeroOrTwo) {
  std::set<int> draws;
  std::set<int> stored;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Reinstall(seed);
    EXPECT_FALSE(engine::Prefs::HasKey(Key::RANDOM_APPEAR_INDEX_KEY));
    // Seeds the generator, takes the draw that the key is about to make, then seeds it again with
    // the same value. The prediction holds as long as the index is the first random number used
    // while a key is made.
    engine::Random::InitState(seed * 7919);
    const int draw = engine::Random::Range(0, Key::RANDOM_APPEAR_RANGE);
    engine::Random::InitState(seed * 7919);
    MakeKey();
    const int index = engine::Prefs::GetInt(Key::RANDOM_APPEAR_INDEX_KEY, -1);
    // Draws of 0 and 1 both store 0 and a draw of 2 stores 2. Index 0 is therefore twice as likely
    // as 2, and 1 is never stored by a draw.
    EXPECT_EQ(index, draw == 1 ? 0 : draw) << "seed " << seed;
    draws.insert(draw);
    stored.insert(index);

    // Later keys, later processes: the same value.
    MakeKey();
    E().Quit();
    Stop();
    // Comes back with another seed, so a second draw would not simply repeat the first one.
    Restart(seed + 1000);
    MakeKey();
    EXPECT_EQ(engine::Prefs::GetInt(Key::RANDOM_APPEAR_INDEX_KEY, -1), index) << "seed " << seed;
  }
  // Without a draw of 1 among the forty seeds, the mapping of 1 to 0 would never have been tested.
  EXPECT_EQ(draws, (std::set<int>{0, 1, 2})) << "every draw seen, a draw of 1 among them";
  EXPECT_EQ(stored, (std::set<int>{0, 2}));
}

TEST_F(KeyTest, AStoredIndexIsNeverRedrawnAndANegativeOneIsFirstRun) {
  struct Case {
    int stored;
    bool drawn;
  };
  // Any negative value counts as not yet drawn. Values a draw never stores, such as 1 and 7, are
  // kept as they are and not corrected.
  for (Case c : {Case{-1, true}, Case{-5, true}, Case{0, false}, Case{1, false}, Case{2, false}, Case{7, false}}) {
    // Several seeds, because a wrong redraw could by luck give the stored 0 or 2 again and pass
    // unnoticed.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      Reinstall(seed);
      engine::Prefs::SetInt(Key::RANDOM_APPEAR_INDEX_KEY, c.stored);
      MakeKey();
      // The default lies outside all the cases, so a missing entry cannot be mistaken for a stored
      // value.
      const int now = engine::Prefs::GetInt(Key::RANDOM_APPEAR_INDEX_KEY, -100);
      if (c.drawn)
        EXPECT_TRUE(now == 0 || now == 2) << c.stored << " seed " << seed << ": " << now;
      else
        EXPECT_EQ(now, c.stored) << "seed " << seed;
      // The accessor has to agree with the store, whether the value was just drawn or was there
      // before.
      EXPECT_EQ(Key::AppearIndex(), now);
    }
  }
}

// The shipped layer matrix and the shipped fighter: a key lying where the player's
// fighter stands is collected by it. This fails while the physics settings keep the
// Character and Pickup layers apart.
class ShippedKeyTest : public engine::test::RuntimeTest {};

// Runs on the plain RuntimeTest and changes no layer pairs itself, unlike the weapon check above.
// What counts here is the matrix as the project's settings load it.
TEST_F(ShippedKeyTest, TheShippedFighterCollectsTheShippedKey) {
  const int character = GameConst::Data().characterLayer;
  const int pickup = engine::Layers::NameToLayer("Pickup");
  // Checked first and with its own message, so a wrong setting is named directly and not just seen
  // as a key that is never collected.
  EXPECT_FALSE(engine::Physics::Current()->GetIgnoreLayerCollision(character, pickup))
      << "ProjectSettings/Physics.json must not ignore Character against Pickup";

  E().Scenes().LoadScene("Gameplay");
  RunFrames(2);
  ASSERT_NE(Gameplay::Instance(), nullptr);
  // The player comes from the loaded Gameplay scene, so its collider and layer are the ones the
  // game uses and not those of a test body.
  CharacterBase* player = Gameplay::Instance()->Player();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->character);
  RunFrames(30);  // settle on the floor
  // The collecting body is the character object, which may stand apart from the player component,
  // so its transform gives both the layer and the position.
  engine::Transform& body = player->character->transform();
  ASSERT_EQ(body.gameObject().Layer(), character);
  // The key appears right where the body stands after settling. The overlap exists from the start,
  // and no walking is needed.
  engine::GameObject* g = engine::Instantiate(engine::LoadPrefab("Extras/Key").get(),
                                              body.Position(), engine::Quaternion{});
  ASSERT_NE(g, nullptr);
  // Gives the physics world a few steps to notice the new trigger and report the contact.
  RunFrames(3);
  EXPECT_TRUE(Key::Holding);
  EXPECT_FALSE(g->GetComponent<Key>()->model->ActiveSelf());
}

}  // namespace
