// Faults found by playing many headless matches: ragdolls leaving the arena, bodies
// walking away from fighters lying on the floor, swings from the floor, and saves that
// name arenas or outfits that do not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/physics/Rigidbody.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

class FaultsTest : public MatchTest {
 protected:
  // A running match in which nobody acts unless the test lets it.
  void StartQuietMatch() {
    Start();  // a fresh process for every case
    LoadMatch();
    Match().Play();
    RunFrames(60);
    for (CharacterBase* c : Fighters()) c->Active = false;
    victim = Enemies().front();
    ASSERT_TRUE(victim->Standing());
  }
  engine::Muscle* Hips(CharacterBase& c) { return c.ragdollPuppet->GetMuscle(engine::HumanBone::Hips); }
  static float Planar(engine::Vector3 a, engine::Vector3 b) { return engine::Vector2(a.x - b.x, a.z - b.z).Magnitude(); }
  // Moves the whole ragdoll (every muscle) by `offset`, the way a blow would fling it.
  void Fling(CharacterBase& c, engine::Vector3 offset) {
    for (const auto& ref : c.ragdollPuppet->Muscles())
      if (engine::Muscle* m = ref.Get())
        if (engine::Rigidbody* rb = m->Body()) {
          rb->SetPosition(rb->Position() + offset);
          rb->SetVelocity({});
        }
  }
  bool Swung(CharacterBase& c) {
    bool any = c.animator->GetBool(CharacterBase::ATTACK_TRIGGER_ANIM_PARAM);
    for (const std::string& t : c.punchTriggerList) any = any || c.animator->GetBool(t);
    return any;
  }
  void ForgetSwings(CharacterBase& c) {
    c.animator->ResetTrigger(CharacterBase::ATTACK_TRIGGER_ANIM_PARAM);
    for (const std::string& t : c.punchTriggerList) c.animator->ResetTrigger(t);
  }

  CharacterBase* victim = nullptr;
};

// The movement body stays on the floor while the ragdoll goes over the edge: the
// fighter is out once its ragdoll is well below the arena or well beyond its sides,
// and not while it only flies high above the arena.
TEST_F(FaultsTest, ARagdollThrownOutOfTheArenaIsOutWhereverItsBodyStands) {
  struct Case {
    const char* name;
    engine::Vector3 offset;
    bool out;
  };
  for (Case c : {Case{"fallen far below the floor", {0, -60, 0}, true},
                 Case{"far beyond the side, at floor height", {80, 0, 0}, true},
                 Case{"high above the arena", {0, 12, 0}, false}}) {
    SCOPED_TRACE(c.name);
    StartQuietMatch();
    victim->Active = true;
    const engine::Vector3 body = victim->character->Position();
    victim->Behaviour()->Unpin();
    Fling(*victim, c.offset);
    RunFrames(3);
    EXPECT_EQ(victim->Death(), c.out);
    EXPECT_EQ(Match().CurrentState() == Gameplay::State::End, c.out);
    EXPECT_LT(body.y - victim->character->Position().y, 1.0f) << "the body itself stays in the arena";
    if (c.out) {
      EXPECT_TRUE(Gameplay::Win()) << "an opponent out of the arena loses, as one knocked out does";
      EXPECT_FLOAT_EQ(victim->healthBar->Value(), 0.0f);
    }
  }
}

// Only a standing fighter walks: lying on the floor its body keeps to its hips,
// whatever its walking direction, a push or the player's stick say.
TEST_F(FaultsTest, ADownedFightersBodyStaysWithItsHips) {
  enum class Drive { LeftWalking, Pushed, PlayersStick };
  struct Case {
    const char* name;
    Drive drive;
  };
  for (Case c : {Case{"a computer fighter still walking", Drive::LeftWalking},
                 Case{"a computer fighter pushed while down", Drive::Pushed},
                 Case{"the player with the stick held", Drive::PlayersStick}}) {
    SCOPED_TRACE(c.name);
    StartQuietMatch();
    CharacterBase* down = c.drive == Drive::PlayersStick ? Match().Player() : victim;
    down->Active = true;
    down->Behaviour()->Unpin();
    CustomCharacter* body = down->character.Get();
    engine::Vector3 away = body->Forward();
    if (c.drive == Drive::LeftWalking) body->SetMovementDirection(away);
    if (c.drive == Drive::Pushed) body->Push(away, 1.5f);
    if (c.drive == Drive::PlayersStick) engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", engine::Vector2{0, 1});
    float worst = 0;
    int downFrames = 0;
    for (int i = 0; i < 90 && !down->Standing(); ++i) {
      RunFrames(1);
      if (down->Behaviour()->State() != engine::PuppetState::Unpinned) continue;
      ++downFrames;
      worst = std::max(worst, Planar(body->Position(), Hips(*down)->Position()));
    }
    EXPECT_GT(downFrames, 30);
    EXPECT_LT(worst, 0.5f) << "the health bar, the name, the sensor and the camera stay on the body";
    EXPECT_LT(body->MovementDirection().Magnitude(), 1e-6f);
    engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", engine::Vector2{0, 0});
  }
}

// The attack sensor starts a swing only from a fighter that stands in a running match.
TEST_F(FaultsTest, TheAttackSensorSwingsOnlyForAStandingFighterInPlay) {
  enum class Setup { Standing, KnockedDown, Dead, MatchOver };
  struct Case {
    const char* name;
    Setup setup;
    bool swings;
  };
  for (Case c : {Case{"standing", Setup::Standing, true}, Case{"knocked down", Setup::KnockedDown, false},
                 Case{"dead", Setup::Dead, false}, Case{"after the match", Setup::MatchOver, false}}) {
    SCOPED_TRACE(c.name);
    StartQuietMatch();
    CharacterBase* attacker = victim;
    CharacterBase* other = Match().Player();
    attacker->Active = true;
    switch (c.setup) {
      case Setup::Standing: break;
      case Setup::KnockedDown: attacker->Behaviour()->Unpin(); break;
      case Setup::Dead: attacker->TakeDamage(5.0f, DamageType::Bullet); break;
      case Setup::MatchOver: Match().EndGame(); break;
    }
    ForgetSwings(*attacker);
    const float stamp = attacker->attackTime;
    attacker->OnSensorTriggerEnter(*other->character->gameObject().GetComponent<engine::Collider>());
    EXPECT_EQ(Swung(*attacker), c.swings);
    EXPECT_EQ(attacker->attackTime != stamp, c.swings);
  }
}

// A save that names an arena or an outfit with no template still gives a whole match,
// in a listed arena with the player's fighter, and says what it did instead.
TEST_F(FaultsTest, UnknownArenaOrOutfitInTheSaveFallsBackToAValidOne) {
  struct Case {
    const char* name;
    bool badArena;
    bool badOutfit;
  };
  for (Case c : {Case{"unknown newest arena", true, false}, Case{"unknown current outfit", false, true},
                 Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    Start();
    engine::Prefs::SetString("LastArenaKey", "level-1");  // not the first match
    if (c.badArena) engine::Prefs::SetString("NewestArenaKey", "level-does-not-exist");
    if (c.badOutfit) OutfitItem::Instance()->SetCurrent("outfit-does-not-exist");
    engine::LogCapture log;
    LoadMatch();
    if (!Match().level) {
      ADD_FAILURE() << "a match without an arena runs to the timeout";
      continue;
    }
    const auto& list = ArenaItem::Instance()->Define()->list;
    EXPECT_NE(std::find(list.begin(), list.end(), Match().levelName), list.end()) << Match().levelName;
    if (Match().Player() == nullptr) {
      ADD_FAILURE() << "the player's fighter is missing";
      continue;
    }
    EXPECT_EQ(Match().Player()->gameObject().Name(), c.badOutfit ? OutfitItem::Instance()->DefaultItem()
                                                                  : OutfitItem::Instance()->Current());
    EXPECT_EQ(Fighters().size(), E().FindObjectsOfType<PlayerSpawner>().size());
    EXPECT_EQ(log.CountContaining("level-does-not-exist"), c.badArena ? 1 : 0);
    EXPECT_EQ(log.CountContaining("outfit-does-not-exist"), c.badOutfit ? 1 : 0);
    Match().Play();
    EXPECT_EQ(ArenaItem::Instance()->LastArena(), Match().levelName);
    EXPECT_EQ(ArenaItem::Instance()->NewestItem(), "");
  }
}

}  // namespace
