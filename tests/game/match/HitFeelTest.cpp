/*
 * Covers what a blow looks and feels like, from the time-scale rule and the burst on its own up to
 * both at work in a match. Owners ask TimeScale for a speed and the slowest request held wins,
 * which is how a hit-stop, a death's slow motion and a pause can overlap. In a match, Punch or
 * TakeDamage sets off the tint, the camera shake and the slowdown according to the strength of the
 * blow, and a killing blow adds the banner and the jingle. The time scale is global, so tests
 * check that it comes back to exactly 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraRig.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/TimeScale.h"
#include "game/match/HitBurst.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

// --- the time-scale rule ---------------------------------------------------------------

class TimeScaleRuleTest : public engine::test::CoreTest {};

TEST_F(TimeScaleRuleTest, ThePauseWinsElseTheSlowestAndLettingGoRestoresExactly) {
  // Owners are told apart by address alone; the values of these variables play no part.
  const char a = 0, b = 0, c = 0;
  struct Step {
    const void* owner;
    float scale;  // negative: release
    float expect;
  };
  // The expected scale is the smallest request still held, or 1 with none. After the third row a
  // holds 0.5, b 0.05 and c 0; b lets go and c still gives 0; c lets go and a's 0.5 is left.
  const std::vector<Step> steps{
      {&a, 0.5f, 0.5f},   // slow motion
      {&b, 0.05f, 0.05f}, // a hit-stop under it
      {&c, 0.0f, 0.0f},   // a pause wins over both
      {&b, -1, 0.0f},     // the hit-stop ends during the pause: still paused
      {&c, -1, 0.5f},     // the pause ends: back to the slow motion, not to 1
      {&a, 0.8f, 0.8f},   // a request replaces the owner's last one
      {&c, -1, 0.8f},     // letting go twice, or of nothing, changes nothing
      {&a, -3.0f, 1.0f},  // and the last release gives exactly 1
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // A negative scale in the table means release, so a negative request cannot be a row and is
    // tried after the loop.
    if (s.scale < 0)
      TimeScale::Release(s.owner);
    else
      TimeScale::Request(s.owner, s.scale);
    // Compared exactly, since a scale rebuilt by multiplying and dividing could drift from 1. The
    // rule's own value and the engine's have to agree at each step.
    EXPECT_EQ(TimeScale::Current(), s.expect) << "step " << i;
    EXPECT_EQ(engine::Time::TimeScale(), s.expect) << "step " << i;
  }
  TimeScale::Request(&a, -2.0f);  // a negative request is a pause
  EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
  TimeScale::Request(&b, 0.3f);
  // Two owners hold a request at this point, a at a pause and b at 0.3; one call has to drop both.
  TimeScale::ReleaseAll();
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  // Letting go of nothing leaves alone a scale set outside the rule.
  engine::Time::SetTimeScale(0.25f);
  TimeScale::Release(&a);
  EXPECT_EQ(engine::Time::TimeScale(), 0.25f);
  // The scale outlives the test, so it is put back by hand.
  engine::Time::SetTimeScale(1);
}

// --- the burst on its own ------------------------------------------------------------------

class HitBurstTest : public engine::test::CoreTest {
 protected:
  HitBurst* MakeBurst() {
    engine::GameObject* go = engine::GameObject::Create("burst");
    // Away from the origin, so pieces laid out around the world's centre instead of the burst's
    // would fail the distance checks.
    go->transform().SetPosition({1, 2, 3});
    return go->AddComponent<HitBurst>();
  }
  // World positions of the burst's children. The flash is one of them and stays at the centre, so
  // callers pass over distances near zero.
  std::vector<engine::Vector3> PiecePositions(HitBurst& burst) {
    std::vector<engine::Vector3> out;
    for (int i = 0; i < burst.transform().ChildCount(); ++i) out.push_back(burst.transform().GetChild(i)->Position());
    return out;
  }
};

TEST_F(HitBurstTest, FliesOutShrinksAndSwitchesOffWithoutTouchingTheGamesRandomSequence) {
  engine::Random::InitState(77);
  // Takes the first number of the seed, then seeds again. If the burst drew even one number from
  // the shared sequence, the draw at the end would differ from this one.
  const uint64_t untouched = engine::Random::NextBits();
  engine::Random::InitState(77);

  HitBurst* burst = MakeBurst();
  burst->Play(1.0f);
  EXPECT_TRUE(burst->gameObject().ActiveSelf());
  EXPECT_EQ(burst->LivePieces(), burst->pieces);
  EXPECT_GT(burst->FlashDiameter(), 0.0f);
  // A tenth of a second: long enough for the pieces to leave the centre, short enough that they
  // are still flying.
  RunFrames(6);
  // Spread around where it was played, none left at the centre.
  float nearest = 1e9f, farthest = 0;
  for (engine::Vector3 p : PiecePositions(*burst)) {
    const float d = engine::Vector3::Distance(p, {1, 2, 3});
    if (d < 1e-4f) continue;  // the flash rides at the centre
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
  }
  EXPECT_GT(nearest, 0.05f);
  EXPECT_LT(farthest, 2.0f);
  RunSeconds(1);
  EXPECT_FALSE(burst->Playing());
  EXPECT_FALSE(burst->gameObject().ActiveSelf()) << "played out: free for the next blow";
  EXPECT_EQ(burst->LivePieces(), 0);

  // A stronger blow sends more pieces, never more than twice as many.
  burst->Play(2.4f);
  // A strength of 2.4 would ask for 2.4 times the pieces; the cap gives twice. The burst had
  // switched itself off, so Play also has to switch it on again.
  EXPECT_EQ(burst->LivePieces(), 2 * burst->pieces);
  RunSeconds(1);
  EXPECT_EQ(engine::Random::NextBits(), untouched) << "effects must not change what the match deals next";
}

TEST_F(HitBurstTest, ASceneBurstPlaysAsItShowsAndKeepsFlowingWhileShown) {
  HitBurst* burst = MakeBurst();
  burst->playOnEnable = true;
  burst->repeatEvery = 0.5f;
  // The component was added to an active object before playOnEnable was set, so it goes off and on
  // again to be enabled with these settings.
  burst->gameObject().SetActive(false);
  EXPECT_FALSE(burst->Playing());
  burst->gameObject().SetActive(true);
  EXPECT_TRUE(burst->Playing());
  // A fountain, not a pulse: at every moment some pieces are on their way and they are
  // spread out, never all gathered back at the start.
  for (int i = 0; i < 12; ++i) {
    // 13 frames against a repeat of 30 make the twelve samples fall at twelve different points of
    // the cycle (13, 26, 9, 22 and so on), so a gap between two bursts would be caught.
    RunFrames(13);
    int shown = 0;
    float spread = 0;
    for (engine::Vector3 p : PiecePositions(*burst)) {
      const float d = engine::Vector3::Distance(p, {1, 2, 3});
      if (d > 1e-4f) ++shown;
      spread = std::max(spread, d);
    }
    EXPECT_GE(shown, 3) << "sample " << i;
    EXPECT_GT(spread, 0.3f) << "sample " << i;
  }
  EXPECT_TRUE(burst->Playing());
  EXPECT_TRUE(burst->gameObject().ActiveSelf());
}

// --- blows in a match ----------------------------------------------------------------------

class HitFeelTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LoadMatch();
    Match().Play();
    RunFrames(60);
    attacker = Match().Player();
    victim = Enemies().front();
    for (CharacterBase* c : Fighters()) c->Active = false;  // only the test acts
    ASSERT_TRUE(victim->Standing());
    rig = engine::Camera::Main()->gameObject().GetComponent<engine::CameraRig>();
    ASSERT_NE(rig, nullptr);
  }
  engine::Vector3 VictimsHead() { return victim->ragdollPuppet->GetMuscle(engine::HumanBone::Head)->Position(); }
  // Gives null for an empty pool or an entry that is gone. The pool is the attacker's, so a blow
  // dealt through TakeDamage alone is not what to look for here.
  HitBurst* LastBurst() {
    const auto& pool = attacker->HitFXPool();
    return pool.empty() || !pool.back() ? nullptr : pool.back()->GetComponent<HitBurst>();
  }
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    auto& device = static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
    for (const auto& p : device.Played()) out.push_back(p.clip);
    return out;
  }
  // Searches everything played since the device started, so a false result means the clip has not
  // been heard at all in this run.
  bool Played(const std::string& clip) {
    for (const std::string& s : Sounds())
      if (s == clip) return true;
    return false;
  }
  CharacterBase* attacker = nullptr;
  CharacterBase* victim = nullptr;
  engine::CameraRig* rig = nullptr;
};

TEST_F(HitFeelTest, ALandedPunchSparksFlashesTheVictimAndShakesTheCameraWithoutStoppingTheGame) {
  attacker->config.baseImpactRadius = 0.3f;
  // A tenth in front of the head, well within the 0.3 radius, so the punch lands while the point
  // stays distinct from the head. The burst has to appear at this point.
  const engine::Vector3 at = VictimsHead() + engine::Vector3{0, 0, -0.1f};
  attacker->Punch(at);
  HitBurst* burst = LastBurst();
  ASSERT_NE(burst, nullptr) << "the fighter's hit effect is a burst";
  EXPECT_EQ(burst->transform().Parent(), &attacker->transform());
  EXPECT_LT(engine::Vector3::Distance(burst->transform().Position(), at), 1e-4f);
  EXPECT_TRUE(burst->Playing());
  // A strength below this threshold is what keeps the time scale at 1 further down.
  EXPECT_LT(burst->Strength(), CharacterBase::kHitStopFrom);
  EXPECT_GT(victim->HitTint(), 0.0f);
  EXPECT_EQ(attacker->HitTint(), 0.0f);
  EXPECT_GT(rig->ShakeAmplitude(), 0.0f);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "a plain punch does not stop the game";

  RunSeconds(1);
  EXPECT_EQ(victim->HitTint(), 0.0f);
  EXPECT_FALSE(burst->gameObject().ActiveSelf());
  // The next blow reuses the burst that has played out.
  attacker->Punch(VictimsHead());
  // A pool that still has one entry shows that the finished burst was taken again instead of a
  // second one being made.
  EXPECT_EQ(attacker->HitFXPool().size(), 1u);
  EXPECT_TRUE(burst->Playing());
  // A blow on nobody shows nothing.
  RunSeconds(1);
  // Five above the head is far outside the 0.3 radius, so the finished burst stays switched off.
  attacker->Punch(VictimsHead() + engine::Vector3{0, 5, 0});
  EXPECT_FALSE(burst->gameObject().ActiveSelf());
}

TEST_F(HitFeelTest, AHeavyBlowStopsTheGameForAFewFramesThenRunsOnAtExactlyFullSpeed) {
  // Brings the punch count to three without using the attacker, so the Punch below is the fourth
  // and also leaves a burst to look at.
  for (int i = 0; i < 3; ++i) victim->TakeDamage(0.01f, DamageType::Punch);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  // Read before the last blow with no frame in between, so the shake has not faded and the
  // comparison is fair.
  const float shakeOfAPunch = rig->ShakeAmplitude();
  attacker->config.baseImpactRadius = 0.3f;
  attacker->Punch(VictimsHead());  // the fourth: a knock-down
  ASSERT_FALSE(victim->Standing());
  EXPECT_FLOAT_EQ(victim->LastHitStrength(), CharacterBase::kHeavyHit);
  EXPECT_FLOAT_EQ(LastBurst()->Strength(), CharacterBase::kHeavyHit);
  EXPECT_GT(rig->ShakeAmplitude(), shakeOfAPunch);
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), Gameplay::kHitStopScale);
  int frames = 0;
  // The limit of 60 turns a slowdown that does not end into a failure instead of an endless loop.
  while (engine::Time::TimeScale() < 1.0f && frames < 60) {
    RunFrames(1);
    ++frames;
  }
  // 3 to 10 frames are 0.05 to about 0.17 s.
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 10);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(HitFeelTest, ThePauseOutlastsAHitStopThatEndsUnderIt) {
  const char pause = 0;
  victim->TakeDamage(0.3f, DamageType::Thrower);  // a heavy weapon blow
  EXPECT_GE(victim->LastHitStrength(), CharacterBase::kHitStopFrom);
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), Gameplay::kHitStopScale);
  TimeScale::Request(&pause, 0);
  // The hit-stop has to run out in real time, since game time stands still at scale 0. If it
  // waited for game time, it would still be there when the pause lets go and the scale would not
  // return to 1.
  RunSeconds(0.5);
  EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
  TimeScale::Release(&pause);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

// A flame hits in many small amounts; a shake or a stop for each would make the game stutter, so
// just the tint remains.
TEST_F(HitFeelTest, FlameLicksTintButNeitherShakeNorStop) {
  victim->TakeDamage(0.02f, DamageType::Fire);
  EXPECT_GT(victim->HitTint(), 0.0f);
  EXPECT_EQ(rig->ShakeAmplitude(), 0.0f);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(HitFeelTest, TheKillingBlowShowsKOInSlowMotionAndTheWinOverTheWinner) {
  engine::GameObject* banner = Match().knockOutBanner.Get();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->ActiveInHierarchy());
  victim->TakeDamage(5.0f, DamageType::MeleeWeapon);
  ASSERT_EQ(Match().CurrentState(), Gameplay::State::End);
  EXPECT_TRUE(banner->ActiveInHierarchy());
  EXPECT_TRUE(Played(SFXConst::KNOCK_OUT()));
  // Two slowdowns are held at once: the death's 0.5 and a slower one for the blow, which wins
  // until it has eased away.
  EXPECT_LT(engine::Time::TimeScale(), 0.5f) << "the killing blow plays slower than the death's own slow motion";

  engine::GameObject* winFX = Match().winFX.Get();
  ASSERT_NE(winFX, nullptr);
  ASSERT_TRUE(winFX->ActiveSelf());
  HitBurst* confetti = winFX->GetComponent<HitBurst>();
  ASSERT_NE(confetti, nullptr);
  EXPECT_TRUE(confetti->Playing());

  // Long enough for the blow's own slowdown to end, and half of the three seconds before the
  // result opens, so the match is still there to be checked.
  RunSeconds(1.5);
  EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.5f) << "eased back into the death's slow motion";
  EXPECT_TRUE(Played(SFXConst::MATCH_WIN()));
  EXPECT_FALSE(Played(SFXConst::MATCH_LOSE()));
  // Over the winner, wherever it stands.
  const engine::Vector3 over = Match().Player()->character->Position() + engine::Vector3{0, Gameplay::kWinFXHeight, 0};
  // Measured against the winner's body as it stands now, not where it stood at the killing blow,
  // so the effect has to keep up with it.
  EXPECT_LT(engine::Vector3::Distance(winFX->transform().Position(), over), 1e-3f);
  EXPECT_TRUE(confetti->Playing());

  // 3.5 s in all since the killing blow, past the three-second wait; opening the result lets go of
  // the slow motion.
  RunSeconds(2);
  ASSERT_TRUE(Loaded(SceneID::Result));
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(HitFeelTest, LeavingTheMatchInTheMiddleOfASlowdownNeverLeavesTheGameSlowed) {
  struct Case {
    const char* what;
    float damage;
    DamageType type;
  };
  for (const Case& c : {Case{"hit-stop", 0.3f, DamageType::Thrower}, Case{"killing blow", 5.0f, DamageType::Punch}}) {
    // Run by hand because a case leaves its match for the home scene; it also renews the victim
    // and attacker pointers, which belonged to the old match.
    SetUp();  // a fresh match for each way out
    victim->TakeDamage(c.damage, c.type);
    ASSERT_LT(engine::Time::TimeScale(), 1.0f) << c.what;
    Match().OpenHome();  // HOME meanwhile
    RunFrames(3);
    // The match has to be gone, so the release of the slowdown cannot wait for one of its later
    // frames.
    EXPECT_EQ(Gameplay::Instance(), nullptr) << c.what;
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << c.what;
    // Longer than the three-second wait for the result, so a timer left over from the ended match
    // would have fired by now.
    RunSeconds(4);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << c.what << ": nothing comes back to slow it later";
  }
}

TEST_F(HitFeelTest, ThePlayersLossPlaysTheLosingJingleAndNoConfetti) {
  Match().Player()->TakeDamage(5.0f, DamageType::Bullet);
  ASSERT_EQ(Match().CurrentState(), Gameplay::State::End);
  // The banner shows for either side's knock-out; the confetti and the jingle depend on who won.
  EXPECT_TRUE(Match().knockOutBanner->ActiveInHierarchy());
  EXPECT_FALSE(Match().winFX->ActiveSelf());
  RunSeconds(1.5);
  EXPECT_TRUE(Played(SFXConst::MATCH_LOSE()));
  EXPECT_FALSE(Played(SFXConst::MATCH_WIN()));
}

}  // namespace
