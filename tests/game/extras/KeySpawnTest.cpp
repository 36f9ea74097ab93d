// Where and when keys lie: the arena's KeySpawn over a run of matches.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "game/extras/KeySpawn.h"
#include "game/foundation/EventManager.h"
#include "tests/game/extras/KeyTestSupport.h"

namespace {

// Builds small arenas and plays matches on them, boiling each match down to one character. A run
// of matches then becomes a string that can be compared in one go.
class KeySpawnTest : public key_test::KeyTest {
 protected:
  // An arena whose KeySpawn has `points` places, each at its own spot.
  engine::GameObject* Arena(int points) {
    engine::GameObject* arena = engine::GameObject::Create("Arena");
    engine::GameObject* spawn = engine::GameObject::Create("KeySpawn", &arena->transform());
    spawn->transform().SetLocalPosition({0, 0, -1});
    for (int i = 0; i < points; ++i)
      engine::GameObject::Create("Point" + std::to_string(i), &spawn->transform())
          ->transform()
          .SetLocalPosition({2.0f * static_cast<float>(i) - 2.0f, 0, 3});
    // Added last, so the places already exist whenever the component looks for its children.
    spawn->AddComponent<KeySpawn>();
    return arena;
  }
  static void StartMatch() { EventManager::Instance()->PostNotification(GameEvent::OnLevelStart); }

  // Where the started match's key lies: '-' nowhere, a digit for the place, 'S' at the
  // KeySpawn itself.
  char KeyPlace(engine::GameObject* arena) {
    std::vector<Key*> keys = E().FindObjectsOfType<Key>();
    if (keys.empty()) return '-';
    // The search covers the whole runtime, so a key left from an earlier match would show up here
    // as a second one.
    EXPECT_EQ(keys.size(), 1u);
    KeySpawn* spawn = arena->GetComponentInChildren<KeySpawn>();
    EXPECT_EQ(spawn->PlacedKey(), keys[0]);
    engine::Transform* at = keys[0]->transform().Parent();
    EXPECT_EQ(keys[0]->transform().Position(), at->Position()) << "right on its place";
    if (at == &spawn->transform()) return 'S';
    for (int i = 0; i < spawn->transform().ChildCount(); ++i)
      if (spawn->transform().GetChild(i) == at) return static_cast<char>('0' + i);
    // No expected string contains '?', so a key hanging under some other parent fails the
    // comparison.
    return '?';
  }
  // One whole match: the arena is built, the match starts, the arena goes.
  char PlayMatch(int points) {
    engine::GameObject* arena = Arena(points);
    StartMatch();
    char place = KeyPlace(arena);
    engine::Object::Destroy(arena);
    // The destroyed arena and its key are gone after this frame. Without it the next match could
    // still find the old key.
    RunFrames(1);
    return place;
  }
};

struct RhythmCase {
  const char* name;
  int index;
  int points;
  const char* places;  // one character per match, see KeyPlace
};

class KeyRhythmTest : public KeySpawnTest, public ::testing::WithParamInterface<RhythmCase> {};

TEST_P(KeyRhythmTest, EveryThirdMatchFromTheIndexWalkingThroughThePlaces) {
  const RhythmCase& c = GetParam();
  // Stored beforehand, so the first match finds an index and draws none, which keeps the rhythm
  // predictable.
  engine::Prefs::SetInt(Key::RANDOM_APPEAR_INDEX_KEY, c.index);
  const std::string expected = c.places;
  std::string seen;
  for (size_t match = 0; match < expected.size(); ++match) {
    // Stops and restarts the runtime after five matches. If the count were kept in memory alone,
    // the rhythm would start over and the rest of the string would not fit.
    if (match == 5) {  // the counter lives on in the store
      E().Quit();
      Stop();
      Restart();
    }
    seen += PlayMatch(c.points);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(engine::Prefs::GetInt(KeySpawn::KEY_MATCH_COUNT), static_cast<int>(expected.size()));
  EXPECT_EQ(engine::Prefs::GetInt(Key::RANDOM_APPEAR_INDEX_KEY), c.index);
}

// With matches numbered from 0, a key lies where match % 3 equals the index, at place (match / 3 +
// index) % points. For index 2 and three places, match 2 gives (0 + 2) % 3 = 2 and match 5 gives
// (1 + 2) % 3 = 0. With no places the key goes to the KeySpawn itself, and there must be no
// division by the count.
INSTANTIATE_TEST_SUITE_P(Installations, KeyRhythmTest,
                         ::testing::Values(RhythmCase{"IndexZeroThreePlaces", 0, 3, "0--1--2--0--"},
                                           RhythmCase{"IndexTwoThreePlaces", 2, 3, "--2--0--1--2"},
                                           RhythmCase{"IndexZeroTwoPlaces", 0, 2, "0--1--0--1--"},
                                           RhythmCase{"IndexTwoTwoPlaces", 2, 2, "--0--1--0--1"},
                                           RhythmCase{"IndexTwoNoPlaces", 2, 0, "--S--S--S--S"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeySpawnTest, TheFirstMatchOfAnInstallationDrawsTheIndexAndFollowsIt) {
  std::set<int> indices;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Reinstall(seed);
    const char first = PlayMatch(3);
    // Read after the first match, which is what draws it. The default of -1 fails the next line if
    // nothing was stored.
    const int index = engine::Prefs::GetInt(Key::RANDOM_APPEAR_INDEX_KEY, -1);
    ASSERT_TRUE(index == 0 || index == 2) << index;
    indices.insert(index);
    EXPECT_EQ(first, index == 0 ? '0' : '-') << "seed " << seed;
    EXPECT_EQ(PlayMatch(3), '-');
    // With index 2 the first key comes in the third match and at place 2, because the index also
    // shifts the starting place.
    EXPECT_EQ(PlayMatch(3), index == 2 ? '2' : '-');
  }
  EXPECT_EQ(indices, (std::set<int>{0, 2}));
}

TEST_F(KeySpawnTest, EachMatchCountsOnceAndOnlyWhileItsArenaIsThere) {
  engine::Prefs::SetInt(Key::RANDOM_APPEAR_INDEX_KEY, 0);
  engine::GameObject* arena = Arena(3);
  // The default -1 tells a count that was never written from a stored 0.
  EXPECT_EQ(engine::Prefs::GetInt(KeySpawn::KEY_MATCH_COUNT, -1), -1) << "building the arena counts nothing";
  EXPECT_TRUE(E().FindObjectsOfType<Key>().empty()) << "nor places a key";
  StartMatch();
  // A repeated announcement in the same arena must neither raise the count nor lay a second key,
  // or the rhythm would drift.
  StartMatch();  // announced again
  EXPECT_EQ(engine::Prefs::GetInt(KeySpawn::KEY_MATCH_COUNT), 1);
  EXPECT_EQ(E().FindObjectsOfType<Key>().size(), 1u);

  engine::Object::Destroy(arena);
  RunFrames(1);
  EXPECT_TRUE(E().FindObjectsOfType<Key>().empty()) << "the key goes with its arena";
  // The spawn was destroyed with its arena and must have stopped listening, so the count stays at
  // 1.
  StartMatch();  // a start with no arena of ours
  EXPECT_EQ(engine::Prefs::GetInt(KeySpawn::KEY_MATCH_COUNT), 1);

  engine::GameObject* off = Arena(3);
  // The component was already added while the arena was active, so switching it off has to end the
  // listening too.
  off->SetActive(false);
  StartMatch();
  EXPECT_EQ(engine::Prefs::GetInt(KeySpawn::KEY_MATCH_COUNT), 1) << "a switched-off spawn does not listen";
  EXPECT_TRUE(E().FindObjectsOfType<Key>(true).empty());
}

TEST_F(KeySpawnTest, APlacedKeyLiesReadyAndClearsTheHeldFlag) {
  engine::Prefs::SetInt(Key::RANDOM_APPEAR_INDEX_KEY, 0);
  // The flag is static and outlives a match; placing a new key has to reset it, or the player
  // would seem to hold one already.
  Key::Holding = true;
  engine::GameObject* arena = Arena(3);
  StartMatch();
  Key* key = arena->GetComponentInChildren<KeySpawn>()->PlacedKey();
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(Key::Holding);
  Walk(Body(CharacterLayer()), key);
  EXPECT_TRUE(Key::Holding);
  EXPECT_EQ(Device().CountPlayed("collect-04"), 1);
}

// The KeySpawn object that every arena template carries, exactly as the arenas have it.
constexpr const char* kArenaKeySpawn = R"({
  "name": "KeySpawn",
  "components": [{"type": "KeySpawn"}],
  "children": [
    {"name": "KeyPoint1", "position": [-5, 0, -3]},
    {"name": "KeyPoint2", "position": [5, 0, -3]},
    {"name": "KeyPoint3", "position": [0, 0, 1.5]}
  ]
})";

TEST_F(KeySpawnTest, TheArenasKeySpawnObjectPlacesTheShippedKey) {
  engine::LogCapture log;
  engine::Prefs::SetInt(Key::RANDOM_APPEAR_INDEX_KEY, 0);
  auto root = engine::Json::Parse(kArenaKeySpawn);
  ASSERT_TRUE(root.has_value());
  engine::Prefab prefab{"ArenaKeySpawn", *root};
  engine::GameObject* level = engine::GameObject::Create("level-1");
  // Moves the level away from the origin, so that using a place's local position as a world
  // position would be noticed.
  level->transform().SetPosition({10, 0, 0});
  engine::GameObject* spawn = engine::Instantiate(&prefab, &level->transform());
  ASSERT_NE(spawn, nullptr);
  StartMatch();
  Key* key = spawn->GetComponent<KeySpawn>()->PlacedKey();
  ASSERT_NE(key, nullptr);
  // Index 0 puts the first match's key at the first place. KeyPoint1 has x = -5 inside a level at
  // x = 10, which makes 5 in the world.
  EXPECT_EQ(key->transform().Position(), engine::Vector3(5, 0, -3));
  EXPECT_EQ(key->gameObject().Layer(), PickupLayer());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
}

}  // namespace
