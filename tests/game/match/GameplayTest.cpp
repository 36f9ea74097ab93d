/*
 * Follows a match through its life: the arena and fighters built in warm-up, the start, a death,
 * and the result scene that opens after a delay. Most tests load the Gameplay scene through
 * LoadMatch, move the state on with Play, Die or EndGame, and compare fighters, spawners, saved
 * counters and loaded scenes. Play has to come before anything that depends on a running match or
 * on the recorded last arena. Time is counted in frames, 60 to a second, which is what lets the
 * tests tell real time from slowed time.
 */
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/core/Time.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/services/Services.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

TEST_F(MatchTest, FirstMatchBuildsTheTutorialWithADressedFighterAtEverySpawnPoint) {
  LoadMatch();
  ASSERT_NE(Gameplay::Instance(), nullptr);
  EXPECT_EQ(Match().CurrentState(), Gameplay::State::WarmUp);
  EXPECT_EQ(Match().levelName, "level-tutorial");
  ASSERT_TRUE(Match().level);
  EXPECT_EQ(Match().level->gameObject().Name(), "level-tutorial");

  std::vector<PlayerSpawner*> spawners = E().FindObjectsOfType<PlayerSpawner>();
  std::vector<CharacterBase*> fighters = Fighters();
  ASSERT_GE(spawners.size(), 2u);
  ASSERT_EQ(fighters.size(), spawners.size());
  // Pairs by position, because equal counts are not enough: two fighters at one point would leave
  // another spawner empty.
  for (PlayerSpawner* s : spawners) {
    bool found = false;
    for (CharacterBase* c : fighters)
      found |= engine::Vector3::Distance(c->transform().Position(), s->transform().Position()) < 1e-3f;
    EXPECT_TRUE(found) << "no fighter at " << s->gameObject().Name();
  }
  ASSERT_NE(Match().Player(), nullptr);
  EXPECT_EQ(Match().Player()->gameObject().Name(), OutfitItem::Instance()->Current());
  for (PlayerSpawner* s : spawners) {
    if (s->Type() != PlayerSpawner::PlayerType::Enemy) continue;
    bool dressed = false;
    // Place and outfit have to match on the same fighter; the right outfit at another spawn point
    // does not count.
    for (CharacterBase* c : Enemies())
      dressed |= engine::Vector3::Distance(c->transform().Position(), s->transform().Position()) < 1e-3f &&
                 c->gameObject().Name() == s->skin;
    EXPECT_TRUE(dressed) << "the spawner's own outfit first: " << s->skin;
  }
}

TEST_F(MatchTest, GlovesTargetGroupAndConfinerFollowTheFighters) {
  LoadMatch();
  auto* group = E().FindObjectOfType<engine::CameraTargetGroup>();
  ASSERT_NE(group, nullptr);
  for (CharacterBase* c : Fighters()) {
    ASSERT_TRUE(c->Initialized);
    ASSERT_TRUE(c->character);
    // The group follows the moving body, not the fighter's root object. A missing member gives a
    // negative index, which has to be caught before the cast to size_t turns it into a huge one.
    int member = group->FindMember(&c->character->transform());
    ASSERT_GE(member, 0) << c->gameObject().Name();
    EXPECT_FLOAT_EQ(group->Members()[static_cast<size_t>(member)].weight, c->isPlayer ? 1.0f : 0.8f);
    auto gloves = c->gameObject().GetComponentsInChildren<Glove>(true);
    ASSERT_EQ(gloves.size(), 2u);
    for (Glove* g : gloves) EXPECT_EQ(g->GetColor(), c->isPlayer ? Glove::Color::Blue : Glove::Color::Red);
  }
  auto* confiner = Match().confiner.Get();
  ASSERT_NE(confiner, nullptr);
  engine::Vector3 scale = confiner->BoundingShape()->transform().LocalScale();
  // The camera's bounds take the arena's width and height, so a level of another size needs no
  // bounds of its own.
  EXPECT_EQ(scale, engine::Vector3(Match().level->Size().x, Match().level->Size().y, 0));
}

TEST_F(MatchTest, PlayersFighterWalksWhereMovePointsRelativeToTheCamera) {
  LoadMatch();
  CharacterBase* player = Match().Player();
  ASSERT_NE(player, nullptr);
  RunFrames(30);  // settle on the floor
  Match().Play();
  EXPECT_TRUE(player->Active);
  engine::Vector3 start = player->character->Position();
  engine::Transform& cam = engine::Camera::Main()->transform();
  // Copied before the walk starts, since the camera may move with the fighter; flattened because
  // the fighter walks on the ground.
  engine::Vector3 camForward = engine::Vector3::ProjectOnPlane(cam.Forward(), engine::Vector3::Up()).Normalized();
  engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", engine::Vector2{0, 1});
  RunSeconds(1.5);
  engine::Vector3 moved = engine::Vector3::ProjectOnPlane(player->character->Position() - start, engine::Vector3::Up());
  EXPECT_GT(moved.Magnitude(), 1.0f) << "the stick walks the fighter";
  // 0.9 allows about 26 degrees between the walk and the camera's view.
  EXPECT_GT(engine::Vector3::Dot(moved.Normalized(), camForward), 0.9f) << "stick up walks away from the camera";
  EXPECT_TRUE(player->character->IsOnGround());
  for (CharacterBase* c : Enemies()) EXPECT_LT(c->character->MovementDirection().Magnitude(), 1.01f);
}

// Warm-up counts nothing, Play adds one, and after EndGame neither Play nor ChangeState leads
// back. The counter is read again at the end because a refused start must not count the outfit a
// second time.
TEST_F(MatchTest, StartStateMachineAndTheSpawnersCounters) {
  LoadMatch();
  std::string boxer = std::string(PlayerSpawner::PLAY_COUNT_PREFIX) + "outfit-boxer";
  EXPECT_EQ(engine::Prefs::GetInt(boxer), 0);
  Match().Play();
  EXPECT_EQ(Match().CurrentState(), Gameplay::State::Play);
  EXPECT_TRUE(Match().IsPlaying());
  EXPECT_EQ(engine::Prefs::GetInt(boxer), 1) << "each spawner counts its outfit at the start";
  EXPECT_EQ(ArenaItem::Instance()->LastArena(), "level-tutorial");
  Match().EndGame();
  EXPECT_EQ(Match().CurrentState(), Gameplay::State::End);
  Match().Play();
  Match().ChangeState(Gameplay::State::Play);
  EXPECT_EQ(Match().CurrentState(), Gameplay::State::End) << "the end is final";
  EXPECT_EQ(engine::Prefs::GetInt(boxer), 1);
}

TEST_F(MatchTest, SecondMatchUsesAnOwnedArenaAndRandomEnemyOutfits) {
  LoadMatch();
  // Playing records the last arena, and that record is what makes the next load a later match
  // instead of another first one.
  Match().Play();
  E().Scenes().LoadScene("Gameplay");
  RunFrames(2);
  EXPECT_NE(Match().levelName, "level-tutorial");
  EXPECT_NE(Match().levelName, "");
  // A random enemy outfit leaves out the one the player wears, so the two sides stay
  // distinguishable.
  for (CharacterBase* c : Enemies()) EXPECT_NE(c->gameObject().Name(), OutfitItem::Instance()->Current());
}

TEST_F(MatchTest, DeathEndsTheMatchOnceAndOpensTheResultThreeRealSecondsLater) {
  struct Case {
    bool playerDies;
    bool win;
  };
  for (Case c : {Case{true, false}, Case{false, true}}) {
    Start();  // a fresh process for each case
    LoadMatch();
    Match().Play();
    CharacterBase* victim = c.playerDies ? Match().Player() : Enemies().front();
    victim->Die();
    EXPECT_EQ(Match().CurrentState(), Gameplay::State::End);
    EXPECT_EQ(Gameplay::Win(), c.win);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.5f);
    EXPECT_FALSE(victim->Active);
    // When the player died first, this enemy's death would look like a win if the first death had
    // not already settled the result.
    Enemies().back()->Die();  // a second death during the wait changes nothing
    EXPECT_EQ(Gameplay::Win(), c.win);
    // 179 frames are 2.98 s and the 3 below make 3.03 s, on either side of the three-second wait.
    // Counted in game time at scale 0.5, the wait would take about 360 frames.
    RunFrames(179);
    EXPECT_EQ(E().Scenes().GetSceneByName("Result"), nullptr);
    RunFrames(3);
    EXPECT_NE(E().Scenes().GetSceneByName("Result"), nullptr) << "3 s of real time, whatever the time scale";
    // Opening the result also ends the slow motion, so the next scene runs at full speed.
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_NE(E().FindGameObject("ZenobySDK.InAppReviewManager"), nullptr) << "the review manager was asked";
    // Reads the newest event and its second parameter, a string of 1 or 0. An empty list becomes
    // "none", so a missing event fails the comparison instead of reading past the end.
    EXPECT_EQ([&] { auto e = engine::Analytics::ReadEvents(DataDir()); return e.empty() ? std::string("none") : e.back().name + " success=" + std::get<std::string>(e.back().params.at(1).second); }(), std::string("ns_game_end_level success=") + (c.win ? "1" : "0"));
  }
}

TEST_F(MatchTest, ASceneThatHasALevelUsesItAndLoadsNothing) {
  E().Scenes().RegisterScene("Custom", [](engine::Scene& s) {
    engine::GameObject* root = engine::GameObject::CreateIn(s, "Match");
    engine::GameObject* arena = engine::GameObject::Create("MyArena", &root->transform());
    // The level is in place before Gameplay is added, so Gameplay can find it and has no arena to
    // load.
    arena->AddComponent<Level>()->levelNumber = 42;
    root->AddComponent<Gameplay>();
  });
  E().Scenes().LoadScene("Custom");
  RunFrames(2);
  ASSERT_NE(Gameplay::Instance(), nullptr);
  EXPECT_EQ(Match().level->levelNumber, 42);
  EXPECT_EQ(E().FindGameObject("level-tutorial"), nullptr);
  // This scene has no spawners, and fighters come from spawners.
  EXPECT_TRUE(Fighters().empty());
}

}  // namespace

namespace {

TEST_F(MatchTest, FightersStandAsLiveRagdollsFallWhenUnpinnedAndGetUp) {
  LoadMatch();
  Match().Play();
  RunSeconds(2);
  for (CharacterBase* c : Fighters()) {
    ASSERT_TRUE(c->ragdollPuppet && c->ragdollPuppet->IsBuilt()) << c->gameObject().Name();
    EXPECT_TRUE(c->Standing()) << c->gameObject().Name();
    engine::Muscle* head = c->ragdollPuppet->GetMuscle(engine::HumanBone::Head);
    engine::Muscle* hips = c->ragdollPuppet->GetMuscle(engine::HumanBone::Hips);
    ASSERT_TRUE(head && hips);
    EXPECT_GT(head->Position().y, hips->Position().y + 0.2f);
    // The same 0.6 separates standing from fallen: the hips are above it here and have to be below
    // it a second after Unpin.
    EXPECT_GT(hips->Position().y, 0.6f) << "the hips are held up by the pins";
    EXPECT_TRUE(c->RightHandMuscle && c->LeftHandMuscle);
  }
  CharacterBase* enemy = Enemies().front();
  for (CharacterBase* c : Fighters()) c->Active = false;  // nobody else lays a hand on it
  int lost = 0, regained = 0;
  // Both events are counted, not just noted, so a fighter that lost its balance or got up twice
  // would fail.
  enemy->Behaviour()->OnLoseBalance().Add([&] { ++lost; });
  enemy->Behaviour()->OnRegainBalance().Add([&] { ++regained; });
  enemy->Behaviour()->Unpin();
  RunSeconds(1);
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(enemy->Standing());
  EXPECT_LT(enemy->ragdollPuppet->GetMuscle(engine::HumanBone::Hips)->Position().y, 0.6f) << "it fell";
  // Time to lie, get up and be pinned again; the fall had its own second above.
  RunSeconds(8);
  EXPECT_EQ(regained, 1);
  EXPECT_TRUE(enemy->Standing());
}

}  // namespace
