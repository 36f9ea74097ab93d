/*
 * Follows a ranged weapon's shot from muzzle to impact, and a spray weapon's flame, sound and
 * damage. For the pistol, an attack puts a flash at the fire point and a bullet under the shooter;
 * the bullet then flies by itself and switches itself off on a hit or at the end of its life.
 * Bullet tests without a pistol build the object by hand and either let it fly or feed it
 * colliders directly. The spray tests run in a loaded match, since loudness is measured from the
 * player's fighter. Attack results are read at once, while flight, fading and volume need frames
 * to run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/weapons/AutoDisable.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/RangedWeapon.h"
#include "game/weapons/SprayWeapon.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

// Gives each test a shooter holding a pistol and a target 6.5 units ahead that faces it. The
// pistol goes through Give(), so the tests begin with it already owned and mounted.
class RangedTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    shooter = Fighter({0, 0, 0}, 0, "Shooter");
    // Beyond the pistol's attack range, so that only the test fires.
    target = Fighter({0.5f, 0, 6.5f}, 180, "Target");
    Settle();
    // The cast is not checked at run time, so the Pistol template has to carry a RangedWeapon. A
    // null from MakeWeapon stays null and is caught by the next line.
    pistol = static_cast<RangedWeapon*>(MakeWeapon("Weapons/Pistol", {3, 0.3f, 0}));
    ASSERT_NE(pistol, nullptr);
    RunFrames(1);
    Give(*pistol, *shooter);
    RunFrames(1);
    ASSERT_TRUE(pistol->firePoint);
  }
  // Dereferences the fire point without a test of its own; SetUp() has already asserted that it is
  // set.
  engine::Transform& Muzzle() { return *pistol->firePoint.Get(); }

  CharacterBase* shooter = nullptr;
  CharacterBase* target = nullptr;
  RangedWeapon* pistol = nullptr;
};

TEST_F(RangedTest, AShotFlashesAtTheMuzzleAndFiresABulletOutOfIt) {
  // Counted before the shot, so the same number is also the index of the child that the flash
  // adds.
  const int flashes = Muzzle().ChildCount();
  // With no target the bullet has nothing to aim at and must leave along the muzzle's forward
  // direction.
  shooter->DetectTarget = nullptr;
  shooter->Attack();
  EXPECT_TRUE(shooter->animator->GetBool(CharacterBase::ATTACK_TRIGGER_ANIM_PARAM));
  EXPECT_EQ(Played("pistol-shot-1"), 1);

  ASSERT_EQ(Muzzle().ChildCount(), flashes + 1);
  engine::Transform* flash = Muzzle().GetChild(flashes);
  EXPECT_TRUE(flash->gameObject().ActiveInHierarchy());
  EXPECT_EQ(flash->LocalPosition(), (engine::Vector3{0, 0, 0.05f})) << "at the flash template's own position";

  Bullet* b = pistol->LastBullet();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->transform().Parent(), &shooter->transform());
  EXPECT_EQ(b->shooter.Get(), shooter);
  EXPECT_TRUE(b->gameObject().ActiveInHierarchy());
  // No frame has run since the attack, so the bullet must still be exactly at the muzzle.
  EXPECT_LT(engine::Vector3::Distance(b->transform().Position(), Muzzle().Position()), 1e-4f);
  EXPECT_LT(engine::Vector3::Distance(b->direction, Muzzle().Forward()), 1e-5f) << "no target: straight out";

  RunSeconds(0.2);
  EXPECT_EQ(Muzzle().ChildCount(), flashes) << "the flash puts itself away";
}

TEST_F(RangedTest, AShotAtTheDetectedTargetFliesAtMuzzleHeightAndHurtsIt) {
  shooter->DetectTarget = target;
  const engine::Vector3 muzzle = Muzzle().Position();
  // The target's position is raised by the muzzle's height. With the target at y = 0 and the
  // muzzle at y = 1.2, the aim point is also at 1.2 and the shot flies level.
  const engine::Vector3 aim = target->character->Position() + engine::Vector3::Up() * muzzle.y;
  const float targetHealth = target->Health();
  const float shooterHealth = shooter->Health();
  const int children = shooter->transform().ChildCount();
  pistol->Attack(*shooter);
  Bullet* b = pistol->LastBullet();
  ASSERT_NE(b, nullptr);
  EXPECT_LT(engine::Vector3::Distance(b->direction, (aim - muzzle).Normalized()), 1e-5f);

  RunSeconds(1);
  EXPECT_FALSE(b->gameObject().ActiveSelf()) << "stopped, not destroyed";
  EXPECT_FALSE(b->Enabled());
  // The loss equals the damage of one hit, so a bullet that struck several times on its way
  // through would fail here.
  EXPECT_NEAR(targetHealth - target->Health(), b->damage, 1e-6f);
  EXPECT_EQ(shooter->Health(), shooterHealth);
  EXPECT_EQ(Played("impact-6"), 1);
  // The target stands 6.5 units away, so a travel below 7 shows that the bullet stopped there and
  // did not fly on.
  EXPECT_LT(b->travel, 7.0f);
  // The bullet stays (inactive) and its impact effect came and went beside it.
  EXPECT_EQ(shooter->transform().ChildCount(), children + 1);
}

TEST_F(WeaponTest, ABulletWithSpeedOneAndLifeTimeFiveStopsByItselfAfterFiveSeconds) {
  engine::GameObject* g = engine::GameObject::Create("Bullet");
  g->SetLayer(weapon_test::LayerOf("Bullet"));
  g->transform().SetPosition({0, 20, 0});  // far above anything
  // A kinematic body is not pulled down by gravity, so the position changes by the bullet's own
  // movement alone.
  g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  g->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
  auto* b = g->AddComponent<Bullet>();
  b->hitLayers = weapon_test::Bit("Character") | weapon_test::Bit("Wall");
  ASSERT_FLOAT_EQ(b->speed, 1.0f);
  ASSERT_FLOAT_EQ(b->lifeTime, 5.0f);
  b->Fire({1, 0, 0});
  // The lifetime is measured on the physics clock, from the moment of firing.
  const float start = engine::Time::FixedTime();
  RunSeconds(4.9);
  EXPECT_TRUE(g->ActiveSelf());
  // The bullet started at x = 0 and flies along x, so its coordinate and the distance it has
  // counted must agree.
  EXPECT_NEAR(g->transform().Position().x, b->travel, 1e-3f);
  EXPECT_TRUE(E().RunUntil([&] { return !g->ActiveSelf(); }, 60));
  EXPECT_NEAR(engine::Time::FixedTime() - start, 5.0f, 0.05f);
  EXPECT_GT(b->travel, 5.0f);
  // Running out of life ends with the same impact sound as a hit, and it is heard once.
  EXPECT_EQ(Played("impact-6"), 1);
}

TEST_F(WeaponTest, ABulletStopsAtWhatItsLayersNameAndHurtsOnlyFighters) {
  CharacterBase* fighter = Fighter({0, 0, 0});
  Settle();
  engine::GameObject* wall = engine::GameObject::Create("Wall");
  wall->SetLayer(weapon_test::LayerOf("Wall"));
  wall->transform().SetPosition({10, 1, 0});
  engine::Collider* wallCollider = wall->AddComponent<engine::BoxCollider>();
  Weapon* bat = MakeWeapon("Weapons/Bat", {-10, 0.3f, 0});
  engine::Collider* batSolid = bat->gameObject().GetComponent<engine::Collider>();
  // The bat lists its solid and its trigger together, so the trigger is found by its flag and not
  // by its place in the list.
  engine::Collider* batTrigger = nullptr;
  for (const auto& c : bat->weaponColliders)
    if (c->IsTrigger()) batTrigger = c.Get();
  ASSERT_NE(batTrigger, nullptr);

  struct Case {
    const char* name;
    engine::Collider* collider;
    bool stops;
    bool hurts;
  };
  CharacterBase* shooter = Fighter({4, 0, 0}, 0, "Shooter");
  shooter->Init();
  RunFrames(2);
  for (Case c :
       {Case{"a fighter's body", BodyCollider(*fighter), true, true},
        Case{"the body of the fighter that fired it", BodyCollider(*shooter), false, false},
        Case{"a fighter's limb (not on its layers)", MuscleCollider(*fighter, engine::HumanBone::Head), false, false},
        Case{"a wall", wallCollider, true, false}, Case{"a weapon (not on its layers)", batSolid, false, false},
        Case{"a pick-up trigger", batTrigger, false, false}}) {
    SCOPED_TRACE(c.name);
    engine::GameObject* g = engine::GameObject::Create("Bullet");
    g->transform().SetPosition({0, 30, 30});
    auto* b = g->AddComponent<Bullet>();
    // Pickup is added to the mask on purpose. Otherwise the layer alone could turn the pick-up
    // zone away, and the case would not show that triggers are ignored.
    b->hitLayers = weapon_test::Bit("Character") | weapon_test::Bit("Wall") | weapon_test::Bit("Pickup");
    // The shooter's body is on a layer the bullet hits, so this reference is what spares it.
    b->shooter = shooter;
    const float health = fighter->Health();
    const float shooterHealth = shooter->Health();
    // Each row gets a new bullet, far from everything, and reports the contact by hand. One that
    // has stopped therefore cannot affect the next row.
    b->OnTriggerEnter(*c.collider);
    EXPECT_EQ(!g->ActiveSelf(), c.stops);
    // Both a fighter and a wall stop the bullet, but the fighter's health drops in the first case
    // alone; the other rows expect a difference of zero.
    EXPECT_NEAR(health - fighter->Health(), c.hurts ? b->damage : 0.0f, 1e-6f);
    EXPECT_EQ(shooter->Health(), shooterHealth);
  }
}

// The spray is heard from the player's fighter: a real match supplies the player.
class SprayTest : public match_test::MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LoadMatch();
    RunFrames(30);  // settle on the floor
    player = Match().Player();
    ASSERT_NE(player, nullptr);
    enemy = Enemies().front();
    // 8000 samples at 8000 Hz on one channel make a clip of one second, built in memory so that no
    // sound file is needed.
    clip = engine::AudioClip::FromSamples("flame", 8000, 1, std::vector<float>(8000, 0.1f));
  }
  // The listening point is the position of the player's character body, the same point the
  // weapon's volume is measured from.
  engine::Vector3 Ear() { return player->character->Position(); }

  CharacterBase* player = nullptr;
  CharacterBase* enemy = nullptr;
  std::shared_ptr<const engine::AudioClip> clip;
};

TEST_F(SprayTest, TheSoundFadesWithDistanceFromThePlayersFighter) {
  // A bare spray weapon held by an enemy, placed exactly where the case puts it.
  engine::GameObject* g = engine::GameObject::Create("Spray");
  auto* source = g->AddComponent<engine::AudioSource>();
  source->SetClip(clip);
  auto* spray = g->AddComponent<SprayWeapon>();
  ASSERT_EQ(spray->audioSource.Get(), source);
  ASSERT_FLOAT_EQ(spray->maxVolume, 0.5f);
  ASSERT_FLOAT_EQ(spray->maxDistanceOfSound, 5.0f);
  // Sets the owner without a pick-up, so the object is not mounted in a hand and stays where each
  // row puts it.
  spray->SetOwner(enemy);
  struct Case {
    float distance;
    float volume;
  };
  // The fade is linear, 0.5 * (1 - distance / 5): 2.5 units give 0.25 and 5 give 0. At 7 the
  // formula would go negative, so the volume has to stop at 0.
  for (Case c : {Case{0, 0.5f}, Case{2.5f, 0.25f}, Case{5, 0}, Case{7, 0}}) {
    SCOPED_TRACE(c.distance);
    g->transform().SetPosition(Ear() + engine::Vector3{c.distance, 0, 0});
    RunFrames(1);
    EXPECT_NEAR(source->Volume(), c.volume, 1e-3f);
  }
  // Back at distance 0, where a held weapon is loudest, so the silence can come only from having
  // no owner.
  g->transform().SetPosition(Ear());
  spray->SetOwner(nullptr);
  RunFrames(1);
  EXPECT_EQ(source->Volume(), 0.0f) << "silent while it lies free";
}

TEST_F(SprayTest, TheEffectAndSoundRunExactlyWhileTheWeaponIsHeld) {
  auto* flamer = static_cast<SprayWeapon*>(
      engine::Instantiate(engine::LoadPrefab("Weapons/Flamethrower").get(), {3, 0.3f, 0}, engine::Quaternion{})
          ->GetComponent<Weapon>());
  ASSERT_NE(flamer, nullptr);
  ASSERT_TRUE(flamer->fx);
  ASSERT_TRUE(flamer->audioSource);
  EXPECT_FALSE(flamer->fx->ActiveSelf()) << "dark while it lies free";
  flamer->audioSource->SetClip(clip);
  RunFrames(1);

  // The owner is set before PickUp(), which does by hand the two halves of a take without going
  // through the trigger or its lock.
  flamer->SetOwner(player);
  player->PickUp(flamer);
  RunFrames(1);
  EXPECT_TRUE(flamer->fx->ActiveSelf());
  EXPECT_TRUE(flamer->audioSource->IsPlaying());
  EXPECT_TRUE(flamer->audioSource->Loop());
  const float d = engine::Vector3::Distance(Ear(), flamer->transform().Position());
  EXPECT_NEAR(flamer->audioSource->Volume(), flamer->VolumeAt(d), 1e-3f);
  EXPECT_GT(flamer->audioSource->Volume(), 0.3f) << "held by the player, right by its ear";

  player->Drop();
  // The flame and the sound stop inside Drop() itself, with no frame between. The volume is
  // checked a frame later, as it is refreshed while frames run.
  EXPECT_FALSE(flamer->fx->ActiveSelf());
  EXPECT_FALSE(flamer->audioSource->IsPlaying());
  RunFrames(1);
  EXPECT_EQ(flamer->audioSource->Volume(), 0.0f);
}

TEST_F(SprayTest, EachAttackBurnsTheDetectedTarget) {
  auto* flamer = static_cast<SprayWeapon*>(
      engine::Instantiate(engine::LoadPrefab("Weapons/Flamethrower").get(), {3, 0.3f, 0}, engine::Quaternion{})
          ->GetComponent<Weapon>());
  RunFrames(1);
  // An attack still reports true without an owner or a target. The return value says that the
  // attack took place, not that somebody was hurt.
  EXPECT_TRUE(flamer->Attack(*player)) << "free: nobody burns, still an attack";
  flamer->SetOwner(player);
  player->PickUp(flamer);
  player->DetectTarget = nullptr;
  const float before = enemy->Health();
  EXPECT_TRUE(flamer->Attack(*player));
  EXPECT_EQ(enemy->Health(), before);
  player->DetectTarget = enemy;
  EXPECT_TRUE(flamer->Attack(*player));
  // The damage may differ from one attack to the next, so it is checked against the weapon's
  // range, with a little room for rounding.
  const float dealt = before - enemy->Health();
  EXPECT_GE(dealt, flamer->minDamage - 1e-6f);
  EXPECT_LE(dealt, flamer->maxDamage + 1e-6f);
  EXPECT_EQ(enemy->punchCountSinceKnockout, 0) << "fire is no punch";
}

}  // namespace
