#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/physics/Collision.h"
#include "game/weapons/MeleeWeapon.h"
#include "game/weapons/ThrowWeapon.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

// A strike of the sword on one of the victim's muscles, as the physics reports it.
struct Strike {
  float impulse = 20;
  float speed = 4;
  bool contact = true;
};

class MeleeTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    attacker = Fighter({0, 0, 0}, 0, "Attacker");
    // Out of reach of each other's attack sensors: the strikes are the test's own.
    victim = Fighter({0, 0, 2.5f}, 180, "Victim");
    Settle();
    sword = static_cast<MeleeWeapon*>(MakeWeapon("Weapons/Sword", {3, 0.3f, 0}));
    ASSERT_NE(sword, nullptr);
    RunFrames(1);
    Give(*sword, *attacker);
    RunFrames(1);
  }

  // Hands the strike to the victim the way its puppet does.
  void Hit(const Strike& s) {
    engine::Muscle* head = victim->ragdollPuppet->GetMuscle(engine::HumanBone::Head);
    engine::Collider* blade = sword->gameObject().GetComponent<engine::Collider>();
    contact_ = {head->Position(), {0, 0, 1}, -0.01f, head->gameObject().GetComponent<engine::Collider>(), blade};
    engine::Collision c;
    c.collider = blade;
    if (s.contact) c.contacts = std::span<const engine::ContactPoint>(&contact_, 1);
    c.impulse = {0, 0, s.impulse};
    c.relativeVelocity = {0, 0, -s.speed};
    victim->OnMuscleCollision(engine::MuscleCollision{head->Index(), &c, false});
  }
  int Sparks() const { return static_cast<int>(attacker->transform().ChildCount()) - children_; }
  int LightCollisions() { return Played("punch-4") + Played("punch-5"); }

  CharacterBase* attacker = nullptr;
  CharacterBase* victim = nullptr;
  MeleeWeapon* sword = nullptr;
  engine::ContactPoint contact_{};
  int children_ = 0;
};

TEST_F(MeleeTest, AStrikeHurtsPushesSparksAndSounds) {
  children_ = attacker->transform().ChildCount();
  const float before = victim->Health();
  Hit({});
  const float dealt = before - victim->Health();
  EXPECT_GE(dealt, sword->minDamage - 1e-6f);
  EXPECT_LE(dealt, sword->maxDamage + 1e-6f);
  EXPECT_TRUE(victim->character->Pushing());
  EXPECT_GE(victim->character->pushDuration, 0.5f);
  EXPECT_LE(victim->character->pushDuration, 0.7f);
  EXPECT_EQ(LightCollisions(), 1);
  EXPECT_EQ(Played("punch-1") + Played("punch-2"), 0) << "not counted as a punch";
  EXPECT_EQ(victim->punchCountSinceKnockout, 0);
  ASSERT_EQ(Sparks(), 1) << "the spark is spawned under the attacker";
  engine::Transform* spark = attacker->transform().GetChild(attacker->transform().ChildCount() - 1);
  EXPECT_LT(engine::Vector3::Distance(spark->Position(), contact_.point), 1e-4f) << "at the contact point";
  EXPECT_FLOAT_EQ(sword->attackTime, Now());
}

// A melee weapon scraping a fighter hurts at most once per attackPulse of real time,
// and only above both thresholds.
TEST_F(MeleeTest, StrikesCountOncePerPulseAndOnlyAboveBothThresholds) {
  struct Case {
    const char* name;
    Strike strike;
    bool hurts;
    bool stamps;  // the strike starts a new pulse
  };
  const float minImpulse = sword->minImpulse;
  const float minSpeed = sword->relativeVelocity;
  ASSERT_GT(minImpulse, 0);
  ASSERT_GT(minSpeed, 0);
  for (Case c : {Case{"hard and fast", {minImpulse + 1, minSpeed + 1, true}, true, true},
                 Case{"impulse at the threshold", {minImpulse, minSpeed + 1, true}, false, false},
                 Case{"speed at the threshold", {minImpulse + 1, minSpeed, true}, false, false},
                 Case{"no contact point", {minImpulse + 1, minSpeed + 1, false}, false, true}}) {
    SCOPED_TRACE(c.name);
    RunSeconds(1);  // a fresh pulse
    const float before = victim->Health();
    const float stamp = sword->attackTime;
    Hit(c.strike);
    EXPECT_EQ(victim->Health() < before, c.hurts);
    EXPECT_EQ(sword->attackTime != stamp, c.stamps);
  }

  // Twice within one pulse, whatever the time scale: only the first hurts.
  engine::Time::SetTimeScale(0.25f);
  RunSeconds(1);
  float before = victim->Health();
  Hit({});
  EXPECT_LT(victim->Health(), before);
  RunSeconds(0.5);
  before = victim->Health();
  Hit({});
  EXPECT_EQ(victim->Health(), before) << "0.5 s of real time later";
  RunSeconds(0.3);
  Hit({});
  EXPECT_LT(victim->Health(), before) << "0.8 s of real time after the first";
  engine::Time::SetTimeScale(1);
}

TEST_F(MeleeTest, AWeaponLyingFreeHurtsNobody) {
  attacker->Drop();
  RunSeconds(1);
  const float before = victim->Health();
  Hit({});
  EXPECT_EQ(victim->Health(), before);
  EXPECT_EQ(LightCollisions(), 0);
}

class ThrowTest : public WeaponTest {
 protected:
  void SetUp() override {
    WeaponTest::SetUp();
    thrower = Fighter({0, 0, 0}, 0, "Thrower");
    target = Fighter({0, 0, 4}, 180, "Target");
    behind = Fighter({0, 0, 6}, 180, "Behind");
    lone = Fighter({-6, 0, 0}, -90, "Lone");  // nobody in front of it
    Settle();
    brick = static_cast<ThrowWeapon*>(MakeWeapon("Weapons/Brick", {3, 0.3f, 0}));
    ASSERT_NE(brick, nullptr);
    RunFrames(1);
  }
  bool AttackTriggered() { return thrower->animator->GetBool(CharacterBase::ATTACK_TRIGGER_ANIM_PARAM); }
  // Puts the held brick `distance` metres from the focus target's head, on the line
  // between them, and throws.
  void ThrowFrom(float distance) {
    thrower->FocusTarget = target->character.Get();
    engine::Vector3 head = target->ragdollPuppet->GetMuscle(engine::HumanBone::Head)->Position();
    engine::Vector3 from = brick->transform().Position();
    brick->transform().SetPosition(head + (from - head).Normalized() * distance);
    thrower->Attack();
  }

  CharacterBase* thrower = nullptr;
  CharacterBase* target = nullptr;
  CharacterBase* behind = nullptr;
  CharacterBase* lone = nullptr;
  ThrowWeapon* brick = nullptr;
};

TEST_F(ThrowTest, AThrowIsRefusedUntilTwoSecondsAfterThePickUp) {
  Give(*brick, *thrower);
  EXPECT_FLOAT_EQ(brick->pickUpTime, Now());
  EXPECT_FALSE(brick->thrower);
  RunSeconds(1.5);
  thrower->Attack();
  EXPECT_FALSE(AttackTriggered()) << "1.5 s after the pick-up: no attack animation";
  EXPECT_EQ(thrower->weapon.Get(), brick);
  EXPECT_FALSE(brick->thrower);

  RunSeconds(0.5);
  const float thrownAt = Now();
  thrower->Attack();
  EXPECT_TRUE(AttackTriggered());
  EXPECT_FALSE(thrower->Holding());
  EXPECT_EQ(brick->thrower.Get(), thrower);
  EXPECT_FALSE(brick->IsPickedUp());
  EXPECT_FLOAT_EQ(brick->DropTime(), thrownAt);
  ASSERT_NE(brick->Body(), nullptr);
  RunFrames(2);
  // No focus target: along the thrower's facing, 10 m/s for a 1 kg brick pushed with
  // 500 N over one 0.02 s step.
  engine::Vector3 v = brick->Body()->Velocity();
  engine::Vector3 flat{v.x, 0, v.z};
  EXPECT_NEAR(flat.Magnitude(), brick->throwForce * engine::Time::FixedDeltaTime() / brick->Body()->Mass(), 0.5f);
  EXPECT_GT(engine::Vector3::Dot(flat.Normalized(), thrower->character->Forward()), 0.99f);
}

TEST_F(ThrowTest, AFocusTargetNearerThanTheMinimumRangeIsNotThrownAt) {
  // The rule at the component's default range (the brick's template throws from closer).
  brick->minThrowRange = 2.5f;
  struct Case {
    float distance;
    bool thrown;
  };
  for (Case c : {Case{2.4f, false}, Case{2.6f, true}}) {
    SCOPED_TRACE(c.distance);
    if (brick->IsPickedUp()) thrower->Drop();
    RunSeconds(3.1);
    brick->OnPickUpTrigger(*BodyCollider(*thrower));
    ASSERT_EQ(thrower->weapon.Get(), brick);
    RunSeconds(2.1);
    ThrowFrom(c.distance);
    EXPECT_EQ(AttackTriggered(), c.thrown);
    EXPECT_EQ(thrower->Holding(), !c.thrown);
    EXPECT_EQ(brick->thrower.Get() == thrower, c.thrown);
    thrower->animator->ResetTrigger(CharacterBase::ATTACK_TRIGGER_ANIM_PARAM);
  }
}

// Straight to the hit rule: the thrower's body, a limb, then two fighters in a row.
TEST_F(ThrowTest, AThrowHitsOneFighterOnlyAndNeverItsThrower) {
  Give(*brick, *thrower);
  RunSeconds(2.1);
  thrower->Attack();
  ASSERT_EQ(brick->thrower.Get(), thrower);

  const float throwerHealth = thrower->Health();
  brick->OnTriggerEnter(*BodyCollider(*thrower));
  EXPECT_EQ(thrower->Health(), throwerHealth);
  EXPECT_TRUE(thrower->Standing());
  brick->OnTriggerEnter(*MuscleCollider(*target, engine::HumanBone::Head));
  EXPECT_EQ(brick->thrower.Get(), thrower) << "a limb is not on throwToLayers";

  const float targetHealth = target->Health();
  brick->OnTriggerEnter(*BodyCollider(*target));
  const float dealt = targetHealth - target->Health();
  EXPECT_GE(dealt, brick->minDamage - 1e-6f);
  EXPECT_LE(dealt, brick->maxDamage + 1e-6f);
  EXPECT_FALSE(target->Standing()) << "knocked out";
  EXPECT_EQ(Played("impact-7"), 1);
  EXPECT_FALSE(brick->thrower);

  const float behindHealth = behind->Health();
  brick->OnTriggerEnter(*BodyCollider(*behind));
  EXPECT_EQ(behind->Health(), behindHealth);
  EXPECT_TRUE(behind->Standing());
  EXPECT_EQ(Played("impact-7"), 1);
}

TEST_F(ThrowTest, AThrowCanHitForFiveSecondsOfUnscaledTime) {
  Give(*brick, *lone);
  RunSeconds(2.1);
  lone->Attack();
  ASSERT_EQ(brick->thrower.Get(), lone);
  engine::Time::SetTimeScale(0.5f);
  RunFrames(298);
  EXPECT_TRUE(brick->thrower) << "4.97 s";
  RunFrames(2);
  EXPECT_FALSE(brick->thrower) << "5.0 s of real time, whatever the time scale";
  engine::Time::SetTimeScale(1);
  const float before = target->Health();
  brick->OnTriggerEnter(*BodyCollider(*target));
  EXPECT_EQ(target->Health(), before) << "a brick at rest hurts nobody";

  // Thrown again: the earlier timer is gone, the new one runs its full five seconds.
  RunSeconds(1);
  brick->OnPickUpTrigger(*BodyCollider(*lone));
  ASSERT_EQ(lone->weapon.Get(), brick);
  RunSeconds(2.1);
  lone->Attack();
  RunSeconds(4.5);
  EXPECT_TRUE(brick->thrower);
  RunSeconds(0.6);
  EXPECT_FALSE(brick->thrower);
}

// The whole flight: thrown at the head of a fighter 4 m away, the brick passes out
// of the thrower's hand, knocks the target down and stops there.
TEST_F(ThrowTest, AThrownBrickFliesToItsTargetAndKnocksItDown) {
  Give(*brick, *thrower);
  RunSeconds(2.1);
  thrower->FocusTarget = target->character.Get();
  const float targetHealth = target->Health();
  const float behindHealth = behind->Health();
  const float throwerHealth = thrower->Health();
  thrower->Attack();
  ASSERT_EQ(brick->thrower.Get(), thrower);
  RunSeconds(1);
  EXPECT_LT(target->Health(), targetHealth);
  EXPECT_FALSE(target->Standing());
  EXPECT_EQ(behind->Health(), behindHealth);
  EXPECT_EQ(thrower->Health(), throwerHealth);
  EXPECT_TRUE(thrower->Standing());
  EXPECT_EQ(Played("impact-7"), 1);
}

}  // namespace
