/*
 * Checks the rules by which a free weapon or prop passes to a fighter and back. Most tests hand a
 * chosen collider straight to OnPickUpTrigger or OnTriggerEnter, which isolates the rule from
 * physics; the others move a body so that the physics step reports the entry. A successful take
 * links both sides: the weapon gets an owner and loses its body, and the fighter's weapon
 * reference points at it, until Drop() undoes this and stamps the time from which the pick-up lock
 * counts. Fighters are settled or initialised before a trigger is tried, because a take depends on
 * a standing fighter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "game/foundation/Boot.h"
#include "game/match/Gameplay.h"
#include "game/weapons/MeleeWeapon.h"
#include "game/weapons/PickWeapon.h"
#include "game/weapons/WeaponPickUpTrigger.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

// Returns the colliders whose trigger flag equals the argument, so true yields the pick-up zones
// and false the solid shapes. References that resolve to null are skipped, and the result can be
// empty.
std::vector<engine::Collider*> Solids(const Weapon& w, bool triggers) {
  std::vector<engine::Collider*> out;
  for (const auto& ref : w.weaponColliders)
    if (engine::Collider* c = ref.Get(); c != nullptr && c->IsTrigger() == triggers) out.push_back(c);
  return out;
}

TEST_F(WeaponTest, APickUpMountsTheWeaponInTheHandAndADropSetsItFree) {
  CharacterBase* a = Fighter({0, 0, 0});
  Settle();
  Weapon* bat = MakeWeapon("Weapons/Bat", {3, 0.3f, 0});
  ASSERT_NE(bat, nullptr);
  ASSERT_FALSE(bat->weaponColliders.empty());
  EXPECT_EQ(bat->weaponColliders.size(), 2u) << "the solid and the pick-up trigger";
  RunFrames(2);
  ASSERT_TRUE(a->WeaponHolder);
  ASSERT_TRUE(a->RightHandMuscle);

  // Calls the rule by hand with the body collider, so the bat can be three units away and no
  // contact is needed.
  bat->OnPickUpTrigger(*BodyCollider(*a));
  EXPECT_EQ(bat->Owner(), a);
  EXPECT_TRUE(bat->IsPickedUp());
  EXPECT_EQ(a->weapon.Get(), bat);
  EXPECT_EQ(bat->Body(), nullptr) << "out of the world at once";
  // The mount carries the weapon: a zero local position and an identity local rotation make it
  // follow the hand exactly, whatever pose it had on the ground.
  EXPECT_EQ(bat->transform().Parent(), &a->WeaponHolder->transform());
  EXPECT_EQ(bat->transform().LocalPosition(), engine::Vector3{});
  EXPECT_EQ(bat->transform().LocalRotation(), engine::Quaternion::Identity());
  // Body() is already null before this frame; the lookup after it checks that the component itself
  // has gone from the object too.
  RunFrames(1);
  EXPECT_EQ(bat->gameObject().GetComponent<engine::Rigidbody>(), nullptr);

  // The held weapon's solids pass through the holder's right hand; its triggers do not.
  engine::Physics* physics = engine::Physics::Current();
  auto hand = a->RightHandMuscle->gameObject().GetComponents<engine::Collider>();
  ASSERT_FALSE(hand.empty());
  for (engine::Collider* h : hand) {
    // Both loops cover each pairing of a hand collider with a weapon collider, so one forgotten
    // pair among several is enough to fail.
    for (engine::Collider* c : Solids(*bat, false)) EXPECT_TRUE(physics->GetIgnoreCollision(c, h));
    for (engine::Collider* c : Solids(*bat, true)) EXPECT_FALSE(physics->GetIgnoreCollision(c, h));
  }
  RunFrames(30);
  EXPECT_TRUE(a->Standing()) << "a fighter carries its weapon without tripping over it";
  EXPECT_EQ(bat->transform().Parent(), &a->WeaponHolder->transform());

  RunFrames(12);
  // No frame runs between this reading and Drop(), so the stored drop time has to be the same
  // instant.
  const float droppedAt = Now();
  a->Drop();
  EXPECT_FALSE(a->Holding());
  EXPECT_FALSE(bat->IsPickedUp());
  EXPECT_EQ(bat->Owner(), nullptr);
  EXPECT_NE(bat->Body(), nullptr);
  EXPECT_FLOAT_EQ(bat->DropTime(), droppedAt);
  // A dropped weapon hangs under the fighter's root and not under the hand mount. Heights are
  // therefore compared in world space below.
  EXPECT_EQ(bat->transform().Parent(), &a->transform());
  const float heldAt = bat->transform().Position().y;
  RunSeconds(1);
  EXPECT_LT(bat->transform().Position().y, heldAt - 0.5f) << "a dropped weapon falls";
}

// The situations a pick-up is tried in. Standing is the one that succeeds; each other value spoils
// a single condition or swaps the collider that is handed in.
enum class Setup { Standing, KnockedDown, AlreadyHolding, RagdollCollider, StrayBody, DroppedASecondAgo };

// One row of the rule table: the trace label, the situation to build, and whether the bat must end
// up in the fighter's hand.
struct RuleCase {
  const char* name;
  Setup setup;
  bool taken;
};

TEST_F(WeaponTest, OnlyAStandingEmptyHandedFighterTakesAnUnlockedWeapon) {
  for (RuleCase c :
       {RuleCase{"standing, empty-handed", Setup::Standing, true}, RuleCase{"knocked down", Setup::KnockedDown, false},
        RuleCase{"already holding", Setup::AlreadyHolding, false},
        RuleCase{"a ragdoll limb, not the fighter's body", Setup::RagdollCollider, false},
        RuleCase{"a body on the fighters' layer that is no fighter", Setup::StrayBody, false},
        RuleCase{"dropped a second ago", Setup::DroppedASecondAgo, false}}) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh scene, so a knocked-out fighter or a held sword from one row cannot
    // decide the next. Pointers are fetched again for the same reason.
    Restart();
    CharacterBase* a = Fighter({0, 0, 0});
    // The bat has never been dropped, so its lock counts from start-up. The clock has to be past
    // three seconds by the time the standing case tries its take.
    Settle();
    Weapon* bat = MakeWeapon("Weapons/Bat", {3, 0.3f, 0});
    ASSERT_NE(bat, nullptr);
    RunFrames(2);
    // Remembers the parent before the attempt, so that a refusal can be shown to have left the
    // weapon where it hung.
    engine::Transform* lying = bat->transform().Parent();
    engine::Collider* collider = BodyCollider(*a);
    switch (c.setup) {
      case Setup::Standing:
        break;
      case Setup::KnockedDown:
        a->KnockOut(engine::Vector3::Up() * 5000.0f);
        ASSERT_FALSE(a->Standing());
        break;
      // Fills the hand with another weapon first. The later comparison with the bat is then false
      // because the sword is still held, not because the hand is empty.
      case Setup::AlreadyHolding: {
        Weapon* sword = MakeWeapon("Weapons/Sword", {-3, 0.3f, 0});
        Give(*sword, *a);
        ASSERT_EQ(a->weapon.Get(), sword);
        break;
      }
      case Setup::RagdollCollider:
        collider = MuscleCollider(*a, engine::HumanBone::Hips);
        ASSERT_NE(collider, nullptr);
        ASSERT_EQ(collider->gameObject().Layer(), weapon_test::LayerOf("Ragdoll"));
        break;
      // This object has the right layer and a capsule but no fighter on it. It gets past a layer
      // test, so the refusal must come from finding no fighter.
      case Setup::StrayBody: {
        engine::GameObject* stray = engine::GameObject::Create("Stray");
        stray->SetLayer(weapon_test::LayerOf("Character"));
        collider = stray->AddComponent<engine::CapsuleCollider>();
        break;
      }
      case Setup::DroppedASecondAgo:
        Give(*bat, *a);
        a->Drop();
        // Drop() has moved the bat under the fighter, so the parent noted earlier is out of date
        // and is read again.
        lying = bat->transform().Parent();
        // One second is well inside the three-second lock, and the fighter is standing with empty
        // hands, which leaves the lock as the reason for the refusal.
        RunSeconds(1);
        break;
    }
    bat->OnPickUpTrigger(*collider);
    EXPECT_EQ(bat->IsPickedUp(), c.taken);
    EXPECT_EQ(a->weapon.Get() == bat, c.taken);
    if (!c.taken) {
      EXPECT_NE(bat->Body(), nullptr) << "a refused pick-up leaves the weapon as it was";
      EXPECT_EQ(bat->transform().Parent(), lying);
    }
  }
}

// Drop at t: the weapon cannot be taken before t + 3 s of real time, whatever the
// game's time scale; at t + 3 s it can. A weapon never dropped counts from start-up.
TEST_F(WeaponTest, ThePickUpLockRunsThreeSecondsOfRealTime) {
  struct Case {
    const char* name;
    float timeScale;
    bool dropped;
  };
  // Scale 0 stops game time and scale 3 triples it. If the lock used game time, the first would
  // never open and the second would open after one real second.
  for (Case c : {Case{"never dropped", 1, false}, Case{"scale 1", 1, true}, Case{"scale 0", 0, true},
                 Case{"scale 0.5", 0.5f, true}, Case{"scale 3", 3, true}}) {
    SCOPED_TRACE(c.name);
    Restart();
    CharacterBase* a = Fighter({0, 0, 0});
    CharacterBase* b = Fighter({3, 0, 0}, 0, "B");
    Weapon* bat = MakeWeapon("Weapons/Bat", {0, 0.3f, 3});
    // Settle() is kept for the dropped cases. For a weapon never dropped, frames run here would
    // use up part of the lock that is being measured.
    for (CharacterBase* f : {a, b}) f->Init();
    if (c.dropped) {
      Settle();
      Give(*bat, *a);
      a->Drop();
      EXPECT_FLOAT_EQ(bat->DropTime(), Now());
    } else {
      EXPECT_EQ(bat->DropTime(), 0.0f);
    }
    // Set after the drop, so the scale affects the waiting time and not the drop itself.
    engine::Time::SetTimeScale(c.timeScale);
    // At 60 frames a second, 179 frames are 2.983 s and one more makes 180 / 60 = 3.0 s. The two
    // attempts thus sit on either side of the limit, and the limit itself already counts as open.
    RunFrames(179);
    bat->OnPickUpTrigger(*BodyCollider(*b));
    EXPECT_FALSE(bat->IsPickedUp()) << "2.98 s after the drop";
    RunFrames(1);
    ASSERT_TRUE(b->Standing());
    bat->OnPickUpTrigger(*BodyCollider(*b));
    EXPECT_EQ(bat->Owner(), b) << "3.0 s after the drop";
    // Puts the scale back so that a frozen or sped-up clock does not reach the setup of the next
    // case.
    engine::Time::SetTimeScale(1);
  }
}

// The physical path: the fighter's body entering the pick-up trigger.
TEST_F(WeaponTest, AFighterWalkingIntoAFreeWeaponTakesItAndTheHighlightFollows) {
  CharacterBase* a = Fighter({0, 0, 0});
  CharacterBase* down = Fighter({4, 0, 0}, 0, "Down");
  Settle();
  Weapon* bat = MakeWeapon("Weapons/Bat", {-4, 0.3f, 0});
  Weapon* sword = MakeWeapon("Weapons/Sword", {8, 0.3f, 0});
  RunFrames(30);
  auto* pick = bat->gameObject().GetComponentInChildren<PickWeapon>();
  ASSERT_NE(pick, nullptr);
  ASSERT_TRUE(pick->weaponFX);
  EXPECT_EQ(pick->weapon.Get(), bat);
  EXPECT_TRUE(pick->weaponFX->ActiveSelf());

  // Under the fighter's feet: the next physics step lets the body into the trigger.
  bat->Body()->SetPosition(a->character->Position() + engine::Vector3{0, 0.2f, -0.4f});
  RunFrames(3);
  EXPECT_EQ(a->weapon.Get(), bat);
  EXPECT_FALSE(pick->weaponFX->ActiveSelf());

  // A fighter on the floor, and one whose hands are full, walk through it for nothing.
  down->KnockOut(engine::Vector3::Up() * 5000.0f);
  auto* swordPick = sword->gameObject().GetComponentInChildren<PickWeapon>();
  // The fighter called down fails for lying on the floor, while a is standing but still holds the
  // bat from the first half. Each therefore tests a different refusal.
  for (CharacterBase* f : {down, a}) {
    SCOPED_TRACE(f->gameObject().Name());
    sword->Body()->SetPosition(f->character->Position() + engine::Vector3{0, 0.2f, -0.4f});
    RunFrames(3);
    EXPECT_FALSE(sword->IsPickedUp());
    EXPECT_TRUE(swordPick->weaponFX->ActiveSelf());
    // Takes the sword out of reach between the two tries, so the second fighter's contact is a new
    // entry and not a continued one.
    sword->Body()->SetPosition({8, 0.3f, 8});
    RunFrames(3);
  }
  EXPECT_EQ(a->weapon.Get(), bat);
}

TEST_F(WeaponTest, TwoFightersEnteringInTheSameStepTheFirstTakesIt) {
  // Straight to the rule: two entries reported in one step, one after the other.
  CharacterBase* a = Fighter({-1, 0, 0}, 0, "A");
  CharacterBase* b = Fighter({1, 0, 0}, 0, "B");
  Settle();
  Weapon* bat = MakeWeapon("Weapons/Bat", {0, 0.3f, 4});
  RunFrames(2);
  // Fighter b is reported first although a was created first, so here the order of the calls
  // decides and not the order of creation.
  bat->OnPickUpTrigger(*BodyCollider(*b));
  bat->OnPickUpTrigger(*BodyCollider(*a));
  EXPECT_EQ(bat->Owner(), b);
  EXPECT_FALSE(a->Holding());

  // And through the physics: both bodies reach the trigger in the same step. Pairs
  // are reported in creation order of their colliders, so the first fighter made wins.
  Weapon* sword = MakeWeapon("Weapons/Sword", {0, 0.3f, 8});
  RunFrames(2);
  CharacterBase* c = Fighter({-0.75f, 0, 3}, 0, "C");
  CharacterBase* d = Fighter({0.75f, 0, 3}, 0, "D");
  c->Init();
  d->Init();
  RunFrames(20);
  ASSERT_TRUE(c->Standing());
  ASSERT_TRUE(d->Standing());
  // The trigger's centre midway between them.
  engine::Collider* zone = Solids(*sword, true).front();
  // The trigger's centre need not be the weapon's origin. Subtracting the offset puts the centre
  // on the wanted point: with an offset of (0, 0.1, 0) the body goes to (0, 0.5, 3) and the centre
  // to (0, 0.6, 3).
  engine::Vector3 offset = zone->Bounds().center - sword->transform().Position();
  sword->Body()->SetPosition(engine::Vector3{0, 0.6f, 3} - offset);
  // A single frame, so that both entries fall together; c and d stand 0.75 to either side of the
  // centre.
  RunFrames(1);
  EXPECT_EQ(sword->Owner(), c);
  EXPECT_EQ(c->weapon.Get(), sword);
  EXPECT_FALSE(d->Holding());
}

TEST_F(WeaponTest, AttackTypeFollowsWhatTheFighterHolds) {
  CharacterBase* a = Fighter({0, 0, 0});
  Settle();
  ASSERT_TRUE(a->animator);
  EXPECT_FLOAT_EQ(a->animator->GetFloat(CharacterBase::ATTACK_TYPE_ANIM_PARAM), 0.0f) << "bare hands";
  struct Case {
    const char* path;
    float attackType;
  };
  // The parameter moves in thirds: 0 for bare hands, 1/3 for melee, 2/3 for shooting and spraying
  // alike, 1 for thrown weapons.
  for (Case c : {Case{"Weapons/Bat", 1.0f / 3}, Case{"Weapons/Pistol", 2.0f / 3},
                 Case{"Weapons/Flamethrower", 2.0f / 3}, Case{"Weapons/Brick", 1.0f}, Case{"Weapons/Bomb", 1.0f}}) {
    SCOPED_TRACE(c.path);
    Weapon* w = MakeWeapon(c.path, {3, 0.3f, 3});
    ASSERT_NE(w, nullptr);
    RunFrames(1);
    w->OnPickUpTrigger(*BodyCollider(*a));
    ASSERT_EQ(a->weapon.Get(), w);
    EXPECT_NEAR(a->animator->GetFloat(CharacterBase::ATTACK_TYPE_ANIM_PARAM), c.attackType, 1e-6f);
    // Empties the hand for the next row. The lock belongs to the weapon, and each row makes a new
    // one, so the drop does not delay the next take.
    a->Drop();
    EXPECT_FLOAT_EQ(a->animator->GetFloat(CharacterBase::ATTACK_TYPE_ANIM_PARAM), 0.0f);
  }
}

TEST_F(WeaponTest, APropTriggerHandsThePropToAStandingFightersEmptyPropMuscle) {
  CharacterBase* a = Fighter({0, 0, 0}, 0, "A");
  CharacterBase* b = Fighter({3, 0, 0}, 0, "B");
  CharacterBase* down = Fighter({-3, 0, 0}, 0, "Down");
  Settle();
  ASSERT_TRUE(a->PropMuscle);
  engine::GameObject* prop = engine::GameObject::Create("Prop");
  prop->transform().SetPosition({0, 0.3f, 5});
  prop->AddComponent<engine::BoxCollider>()->SetSize({0.1f, 0.1f, 0.6f});
  prop->AddComponent<engine::Rigidbody>();
  auto* trigger = prop->AddComponent<WeaponPickUpTrigger>();
  // The trigger sits on the very object it gives away, so the prop reference points back at its
  // own object.
  trigger->prop = prop;
  trigger->characterLayers = weapon_test::Bit("Character");
  RunFrames(2);

  down->KnockOut(engine::Vector3::Up() * 5000.0f);
  // The refusals come before the successful take, because a prop that has been picked up is
  // refused to everyone afterwards and would hide their reasons.
  trigger->OnTriggerEnter(*BodyCollider(*down));
  EXPECT_FALSE(down->PropMuscle->HasProp()) << "knocked down";
  trigger->OnTriggerEnter(*MuscleCollider(*a, engine::HumanBone::Hips));
  EXPECT_FALSE(a->PropMuscle->HasProp()) << "not on the fighters' layer";
  trigger->OnTriggerEnter(*BodyCollider(*a));
  EXPECT_EQ(a->PropMuscle->CurrentProp(), prop);
  EXPECT_TRUE(trigger->PropPickedUp());
  // Fighter b stands with an empty prop muscle, so nothing but the earlier take can turn it away.
  trigger->OnTriggerEnter(*BodyCollider(*b));
  EXPECT_FALSE(b->PropMuscle->HasProp()) << "already carried";
  EXPECT_EQ(a->PropMuscle->CurrentProp(), prop);
}

// The shipped layer matrix, the shipped fighter and a shipped weapon in the real match:
// a weapon lying where a fighter stands is taken. Pick-up triggers must see the
// fighters' bodies (Character against Pickup) but need not see their limbs.
class ShippedPickUpTest : public engine::test::RuntimeTest {};

TEST_F(ShippedPickUpTest, TheShippedFighterTakesAShippedWeaponItWalksInto) {
  const int character = weapon_test::LayerOf("Character");
  const int pickup = weapon_test::LayerOf("Pickup");
  EXPECT_FALSE(engine::Physics::Current()->GetIgnoreLayerCollision(character, pickup))
      << "ProjectSettings/Physics.json must not ignore Character against Pickup";
  EXPECT_TRUE(engine::Physics::Current()->GetIgnoreLayerCollision(weapon_test::LayerOf("Ragdoll"), pickup))
      << "the limbs need not be seen by pick-up triggers";

  E().Scenes().LoadScene("Gameplay");
  RunFrames(2);
  ASSERT_NE(Gameplay::Instance(), nullptr);
  CharacterBase* player = Gameplay::Instance()->Player();
  ASSERT_NE(player, nullptr);
  RunSeconds(3.2);  // the first pick-up lock counts from start-up
  engine::Transform& body = player->character->transform();
  // The body must be on the layer the game data names, or the matrix check above would say nothing
  // about this fighter.
  ASSERT_EQ(body.gameObject().Layer(), GameConst::Data().characterLayer);
  engine::GameObject* g = engine::Instantiate(engine::LoadPrefab("Weapons/Bat").get(),
                                              body.Position() + engine::Vector3{0, 0.2f, -0.4f}, engine::Quaternion{});
  ASSERT_NE(g, nullptr);
  // The bat was created overlapping the fighter's body, so the entry is reported by the physics
  // steps within these frames, without a direct call.
  RunFrames(3);
  EXPECT_EQ(player->weapon.Get(), g->GetComponent<Weapon>());
}

}  // namespace
