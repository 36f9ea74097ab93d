/*
 * Drives one enemy through damage, punches, aiming and wandering in a running match and reads the
 * results back. The fixture loads a match, plays it for 60 frames and then clears Active on the
 * fighters, so what changes afterwards comes from the test's own calls. TakeDamage, Punch and
 * UpdateAutoAim are called directly; their effects are read from the fighter, its health bar, the
 * match state and the silent audio device. Knock-out and sound totals run on across calls, so the
 * tests note them before acting and compare the difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/motion/SteeringSensor.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

class CombatTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LoadMatch();
    Match().Play();
    RunFrames(60);
    victim = Enemies().front();
    // Keep everyone still so that only the test acts.
    for (CharacterBase* c : Fighters()) c->Active = false;
    ASSERT_TRUE(victim->Standing());
  }
  // Lists the clips played so far, oldest first; callers note the size before acting and look at
  // what follows. The downcast is unchecked, so it holds only while the engine runs on the silent
  // device.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    auto& device = static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
    for (const auto& p : device.Played()) out.push_back(p.clip);
    return out;
  }
  CharacterBase* victim = nullptr;
};

// Each punch takes 0.01 of a health that tops out at 1, so four cost 0.04 and the fall has to come
// from the count, which then starts again at 0.
TEST_F(CombatTest, TheFourthPunchKnocksOutWithTheHeavySound) {
  size_t before = Sounds().size();
  for (int i = 1; i <= 3; ++i) {
    victim->TakeDamage(0.01f, DamageType::Punch);
    EXPECT_TRUE(victim->Standing()) << i;
    EXPECT_EQ(victim->punchCountSinceKnockout, i);
  }
  int knockOuts = CharacterBase::KnockOutCount();
  victim->TakeDamage(0.01f, DamageType::Punch);
  EXPECT_FALSE(victim->Standing());
  EXPECT_EQ(victim->punchCountSinceKnockout, 0);
  EXPECT_EQ(CharacterBase::KnockOutCount(), knockOuts + 1);
  std::vector<std::string> all = Sounds();
  std::vector<std::string> played;
  int hurts = 0;
  for (size_t i = before; i < all.size(); ++i) {
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (all[i].rfind("hurt-", 0) == 0) ++hurts;  // losing balance cries out
    else played.push_back(all[i]);
  }
  EXPECT_EQ(hurts, 1);
  ASSERT_EQ(played.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(played[i] == "punch-1" || played[i] == "punch-2") << played[i];
  EXPECT_EQ(played[3], "punch-3");
  // Other kinds of damage never count toward a knock-out.
  RunSeconds(8);
  ASSERT_TRUE(victim->Standing());
  // Five hits are one more than a knock-out needs, so bullets that counted would bring the fighter
  // down here.
  for (int i = 0; i < 5; ++i) victim->TakeDamage(0.01f, DamageType::Bullet);
  EXPECT_EQ(victim->punchCountSinceKnockout, 0);
  EXPECT_TRUE(victim->Standing());
}

TEST_F(CombatTest, APunchOnlyLandsOnAnotherFightersHead) {
  CharacterBase* attacker = Match().Player();
  // Keeps the impact area small: with a larger one a punch at the chest or arm could reach the
  // head as well.
  attacker->config.baseImpactRadius = 0.15f;
  struct Case {
    engine::HumanBone bone;
    bool ownPuppet;
    bool lands;
  };
  for (Case c : {Case{engine::HumanBone::LeftFoot, false, false}, Case{engine::HumanBone::Chest, false, false},
                 Case{engine::HumanBone::RightLowerArm, false, false}, Case{engine::HumanBone::Head, true, false},
                 Case{engine::HumanBone::Head, false, true}}) {
    CharacterBase* target = c.ownPuppet ? attacker : victim;
    float health = victim->Health();
    int count = victim->punchCountSinceKnockout;
    attacker->Punch(target->ragdollPuppet->GetMuscle(c.bone)->Position());
    EXPECT_EQ(victim->Health() < health, c.lands) << static_cast<int>(c.bone) << " own=" << c.ownPuppet;
    EXPECT_EQ(victim->punchCountSinceKnockout > count, c.lands);
    // For a miss the right-hand term is already true, so the push is checked just for the punch
    // that lands.
    EXPECT_EQ(victim->character->Pushing() || !c.lands, true);
  }
}

TEST_F(CombatTest, HealthStaysInRangeAndAnUnchangedValueDoesNotRedraw) {
  HealthBar* bar = victim->healthBar.Get();
  ASSERT_NE(bar, nullptr);
  int refreshes = bar->RefreshCount();
  victim->TakeDamage(0.0f, DamageType::Bullet);
  EXPECT_EQ(bar->RefreshCount(), refreshes);
  // Negative damage would raise the health from 1 to 4; it is held at 1, so the next hit gives 1 -
  // 0.25 = 0.75.
  victim->TakeDamage(-3.0f, DamageType::Bullet);
  EXPECT_FLOAT_EQ(victim->Health(), 1.0f);
  victim->TakeDamage(0.25f, DamageType::Fire);
  EXPECT_FLOAT_EQ(victim->Health(), 0.75f);
  EXPECT_FLOAT_EQ(bar->Value(), 0.75f);
}

TEST_F(CombatTest, TheKillingHitEndsTheMatchOnce) {
  int knockOuts = CharacterBase::KnockOutCount();
  victim->TakeDamage(5.0f, DamageType::MeleeWeapon);
  EXPECT_FLOAT_EQ(victim->Health(), 0.0f);
  EXPECT_TRUE(victim->Death());
  EXPECT_EQ(Match().CurrentState(), Gameplay::State::End);
  EXPECT_TRUE(Gameplay::Win());
  EXPECT_EQ(CharacterBase::KnockOutCount(), knockOuts + 1);
  // A dead fighter is knocked again by every hit but dies only once.
  victim->TakeDamage(0.5f, DamageType::Punch);
  EXPECT_EQ(CharacterBase::KnockOutCount(), knockOuts + 2);
  EXPECT_TRUE(Gameplay::Win());
  EXPECT_FLOAT_EQ(victim->Health(), 0.0f);
}

TEST_F(CombatTest, AimTargetIsTheLastOpponentInRangeAndWanderersCircleTheOrigin) {
  // Two targets in range: the later one in the list wins, not the nearest.
  CharacterBase* me = victim;
  ASSERT_GE(me->otherList.size(), 1u);
  me->config.baseAimRange = 100;
  me->UpdateAutoAim();
  EXPECT_EQ(me->FocusTarget.Get(), me->otherList.back().Get());
  me->config.baseAimRange = 0.01f;
  me->UpdateAutoAim();
  EXPECT_FALSE(me->FocusTarget);
  EXPECT_FALSE(me->character->target);

  // Nobody in range: destinations are measured from the arena's centre, on a circle of
  // radius destinationRange (or the centre itself once the fighter has arrived and its
  // steering reads zero), re-chosen about once a second.
  me->Active = true;
  int onCircle = 0;
  for (int i = 0; i < 8; ++i) {
    // Slightly longer than the interval between choices, so each sample can see a new destination.
    RunSeconds(1.05);
    engine::Vector3 d = me->steerSensor->Destination();
    float r = engine::Vector2(d.x, d.z).Magnitude();
    EXPECT_TRUE(std::fabs(r - me->destinationRange) < 1e-3f || r < 1e-3f) << r;
    onCircle += std::fabs(r - me->destinationRange) < 1e-3f ? 1 : 0;
  }
  // Without this, eight destinations at the centre would pass too.
  EXPECT_GT(onCircle, 0);
}

TEST_F(CombatTest, ADummyAimsButNeverWalksByItself) {
  victim->isDummy = true;
  victim->Active = true;
  // Clears a direction left from the active frames of SetUp; a non-zero one after two seconds
  // would then be the dummy's own.
  victim->character->SetMovementDirection({});
  RunSeconds(2);
  EXPECT_EQ(victim->character->MovementDirection(), engine::Vector3());
}

}  // namespace
