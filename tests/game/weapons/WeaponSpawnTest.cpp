/*
 * Checks which weapons an arena offers, when and where they are laid out, and that the weapon
 * templates are complete. WeaponSpawn builds its choices from four template lists and the arena
 * unlock index, waits for the level-start event, and then puts one weapon under each of its child
 * points. The tests build that object from JSON, raise the unlock index first, and post the event
 * or call Spawn() directly. The event bus and the arena progress are shared singletons, so tests
 * that change the progress restart the world before each case.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "game/foundation/EventManager.h"
#include "game/items/ArenaItem.h"
#include "game/weapons/AutoDisable.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/MeleeWeapon.h"
#include "game/weapons/PickWeapon.h"
#include "game/weapons/RangedWeapon.h"
#include "game/weapons/SprayWeapon.h"
#include "game/weapons/ThrowWeapon.h"
#include "game/weapons/WeaponSpawn.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/game/weapons/WeaponTestSupport.h"

using weapon_test::WeaponTest;

namespace {

// The object every arena carries (as a child of its root).
constexpr const char* kArenaWeapons = R"({
  "name": "Weapons",
  "components": [
    {"type": "WeaponSpawn", "fields": {
      "meleeWeapons": ["Weapons/Bat", "Weapons/Sword"],
      "thrownWeapons": ["Weapons/Bomb", "Weapons/Brick"],
      "rangedWeapons": ["Weapons/Pistol"],
      "sprayWeapons": ["Weapons/Flamethrower"]
    }}
  ],
  "children": [
    {"name": "WeaponPoint1", "position": [-1.5, 0.3, 0.75]},
    {"name": "WeaponPoint2", "position": [1.5, 0.3, -0.75]},
    {"name": "WeaponPoint3", "position": [3, 0.3, 2.75]}
  ]
})";

// The four families of weapon, matching the four template lists of the spawner. Being an enum, it
// can be collected in a std::set and compared as a whole.
enum class Kind { Melee, Thrown, Ranged, Spray };

// Tells the family from the class of the object, not from its type field, which does not separate
// guns from sprays. Melee is the fallback: whatever is not thrown, ranged or spraying counts as
// melee.
Kind KindOf(const Weapon& w) {
  if (dynamic_cast<const ThrowWeapon*>(&w) != nullptr) return Kind::Thrown;
  if (dynamic_cast<const RangedWeapon*>(&w) != nullptr) return Kind::Ranged;
  if (dynamic_cast<const SprayWeapon*>(&w) != nullptr) return Kind::Spray;
  return Kind::Melee;
}

// Makes an object from JSON text as if it were a prefab. The parse result is dereferenced at once,
// so the text must be valid. The prefab is a local that lives for this call alone. Without a
// parent the object stands at the scene root.
engine::GameObject* Build(const char* json, engine::Transform* parent = nullptr) {
  engine::Prefab prefab{"ArenaWeapons", *engine::Json::Parse(json)};
  return engine::Instantiate(&prefab, parent);
}

// Can raise the index but not lower it: progress is added until the index is reached, and nothing
// happens if it is already there. Callers restart the world first for that reason.
void SetUnlockIndex(int index) {
  ArenaItem* arenas = ArenaItem::Instance();
  while (arenas->UnlockIndex() < static_cast<float>(index)) arenas->CreateNewProgress();
}

// Counts the live listeners for the level start. Empty entries in the list are skipped, so a
// removed listener that leaves a gap is not counted, and a missing list counts as zero.
size_t LevelStartListeners() {
  EventManager* bus = EventManager::Instance();
  auto it = bus->Listeners.find(GameEvent::OnLevelStart);
  if (it == bus->Listeners.end() || !it->second) return 0;
  size_t n = 0;
  for (const auto& l : *it->second) n += l ? 1 : 0;
  return n;
}

TEST_F(WeaponTest, WhatIsOnOfferFollowsTheArenaUnlockIndex) {
  engine::GameObject* g = Build(kArenaWeapons);
  auto* spawn = g->GetComponent<WeaponSpawn>();
  ASSERT_NE(spawn, nullptr);
  ASSERT_EQ(spawn->meleeWeapons.size(), 2u);
  ASSERT_EQ(spawn->thrownWeapons.size(), 2u);
  ASSERT_EQ(spawn->rangedWeapons.size(), 1u);
  ASSERT_EQ(spawn->sprayWeapons.size(), 1u);
  struct Case {
    float unlockIndex;
    size_t melee, thrown, ranged, spray;
  };
  // Thrown weapons join at index 2, ranged at 3 and spray at 4, and nothing changes after that. At
  // index 3 the choices are 2 + 2 + 1 = 5.
  for (Case c : {Case{0, 2, 0, 0, 0}, Case{1, 2, 0, 0, 0}, Case{2, 2, 2, 0, 0}, Case{3, 2, 2, 1, 0},
                 Case{4, 2, 2, 1, 1}, Case{9, 2, 2, 1, 1}}) {
    SCOPED_TRACE(c.unlockIndex);
    auto choices = spawn->Choices(c.unlockIndex);
    // Counts how many of the choices come from one list by comparing pointers, so a choice must be
    // the very template of the list and not an equal copy.
    auto count = [&](const std::vector<std::shared_ptr<const engine::Prefab>>& list) {
      size_t n = 0;
      for (const auto& p : choices)
        for (const auto& q : list) n += p == q ? 1 : 0;
      return n;
    };
    // The total is checked besides the four counts, so a choice that belongs to none of the lists
    // is noticed as well.
    EXPECT_EQ(choices.size(), c.melee + c.thrown + c.ranged + c.spray);
    EXPECT_EQ(count(spawn->meleeWeapons), c.melee);
    EXPECT_EQ(count(spawn->thrownWeapons), c.thrown);
    EXPECT_EQ(count(spawn->rangedWeapons), c.ranged);
    EXPECT_EQ(count(spawn->sprayWeapons), c.spray);
  }
}

// Many spawn points at once, so that every template on offer turns up.
TEST_F(WeaponTest, AtTheMatchStartEverySpawnPointGetsOneWeaponOnOffer) {
  struct Case {
    int unlockIndex;
    std::set<Kind> kinds;
  };
  for (const Case& c : {Case{0, {Kind::Melee}}, Case{1, {Kind::Melee}}, Case{2, {Kind::Melee, Kind::Thrown}},
                        Case{3, {Kind::Melee, Kind::Thrown, Kind::Ranged}},
                        Case{5, {Kind::Melee, Kind::Thrown, Kind::Ranged, Kind::Spray}}}) {
    SCOPED_TRACE(c.unlockIndex);
    Restart();
    // The index is raised before the start is announced, because what is on offer depends on it
    // when the weapons are laid out.
    SetUnlockIndex(c.unlockIndex);
    engine::GameObject* g = Build(kArenaWeapons, &Arena()->transform());
    // 48 points on a grid, well apart.
    for (int i = 0; i < 48; ++i) {
      engine::GameObject* p = engine::GameObject::Create("Point", &g->transform());
      // Eight columns and six rows, two units apart and centred on the parent. For i = 13 the
      // column is 5 and the row is 1, giving x = 5 * 2 - 7 = 3 and z = 1 * 2 - 5 = -3.
      p->transform().SetLocalPosition(
          {static_cast<float>(i % 8) * 2.0f - 7, 0.3f, static_cast<float>(i / 8) * 2.0f - 5});
      // Turns each point by a different step, so the rotation check below would catch weapons that
      // ignore the direction of their point.
      p->transform().SetLocalEulerAngles({0, 30.0f * static_cast<float>(i), 0});
    }
    auto* spawn = g->GetComponent<WeaponSpawn>();
    RunFrames(1);
    EXPECT_TRUE(spawn->Spawned().empty()) << "nothing before the match starts";
    EventManager::Instance()->PostNotification(GameEvent::OnLevelStart);
    // The 48 points made here and the 3 from the JSON.
    ASSERT_EQ(spawn->Spawned().size(), 51u);
    std::set<Kind> seen;
    for (int i = 0; i < g->transform().ChildCount(); ++i) {
      engine::Transform* point = g->transform().GetChild(i);
      ASSERT_EQ(point->ChildCount(), 1) << point->gameObject().Name();
      Weapon* w = point->GetChild(0)->gameObject().GetComponent<Weapon>();
      ASSERT_NE(w, nullptr);
      // No frame has run since the event, so gravity has not yet moved the weapon from its point.
      EXPECT_LT(engine::Vector3::Distance(w->transform().Position(), point->Position()), 1e-4f);
      EXPECT_LT(engine::Quaternion::Angle(w->transform().Rotation(), point->Rotation()), 0.1f);
      EXPECT_FALSE(w->IsPickedUp());
      EXPECT_NE(w->Body(), nullptr);
      seen.insert(KindOf(*w));
    }
    // The sets must be equal, which works both ways: a kind that is not on offer fails, and so
    // does an offered kind that turned up at none of the 51 points.
    EXPECT_EQ(seen, c.kinds);
  }
}

TEST_F(WeaponTest, TheSpawnerListensExactlyWhileItIsActive) {
  // Other objects may be listening too, so the test compares with the count from before and does
  // not expect absolute numbers.
  const size_t before = LevelStartListeners();
  engine::GameObject* g = Build(kArenaWeapons, &Arena()->transform());
  auto* spawn = g->GetComponent<WeaponSpawn>();
  // The spawner is on the bus as soon as it is built; no frame is needed first.
  EXPECT_EQ(LevelStartListeners(), before + 1);

  g->SetActive(false);
  EXPECT_EQ(LevelStartListeners(), before);
  // Posted while the spawner is switched off, to show that the event really does not reach it,
  // beyond the lower count.
  EventManager::Instance()->PostNotification(GameEvent::OnLevelStart);
  EXPECT_TRUE(spawn->Spawned().empty());

  g->SetActive(true);
  EventManager::Instance()->PostNotification(GameEvent::OnLevelStart);
  EXPECT_EQ(spawn->Spawned().size(), 3u);

  // Destruction takes effect as the next frame runs, so the count is read after it.
  engine::Object::Destroy(g);
  RunFrames(1);
  EXPECT_EQ(LevelStartListeners(), before) << "a destroyed spawner is off the bus";
  EventManager::Instance()->PostNotification(GameEvent::OnLevelStart);  // must not reach it
  // The three weapons hung under the spawner's points and went with it, so any weapon found here
  // would come from the last event.
  EXPECT_EQ(E().FindObjectsOfType<Weapon>().size(), 0u);
}

// Every arena with the weapons object: the weapons land on clear floor by their points.
TEST_F(WeaponTest, EveryArenaGetsItsWeaponsOnClearFloor) {
  for (const char* arena : {"level-tutorial", "level-1", "level-2", "level-3", "level-4", "level-5"}) {
    SCOPED_TRACE(arena);
    Restart();
    // High enough for all four kinds to be on offer, so that differently shaped weapons are tried
    // on each floor.
    SetUnlockIndex(9);
    engine::GameObject* level = engine::Instantiate(ArenaItem::Instance()->GetLevelPrefab(arena));
    ASSERT_NE(level, nullptr);
    auto* spawn = Build(kArenaWeapons, &level->transform())->GetComponent<WeaponSpawn>();
    RunFrames(1);
    for (int round = 0; round < 4; ++round) {  // every kind somewhere
      SCOPED_TRACE(round);
      // Called directly, so several rounds can be laid out without announcing a new level start
      // each time.
      spawn->Spawn();
      RunSeconds(2);
      for (const auto& ref : spawn->Spawned()) {
        Weapon* w = ref.Get();
        // The list keeps its entries from earlier rounds. Their weapons have been destroyed and
        // resolve to null, so they are passed over.
        if (w == nullptr) continue;
        engine::Vector3 at = w->transform().Position();
        engine::Vector3 point = w->transform().Parent()->Position();
        SCOPED_TRACE(w->gameObject().Name());
        // Height is left out, since the weapon is meant to fall; the distance measures how far it
        // rolled or was pushed sideways.
        EXPECT_LT(engine::Vector3::Distance({at.x, 0, at.z}, {point.x, 0, point.z}), 0.6f) << "it stays by its point";
        EXPECT_GT(at.y, -0.05f) << "on the floor, not through it";
        EXPECT_LT(at.y, 0.3f) << "on the floor, not on a crate";
        // Clears the point, so the next round's weapon does not land on this one. The frame after
        // the loop lets the removal take effect.
        engine::Object::Destroy(&w->gameObject());
      }
      RunFrames(1);
    }
    // Four rounds at three points give 12 entries, with the destroyed weapons still counted.
    EXPECT_EQ(spawn->Spawned().size(), 12u);
  }
}

// The real match: the first match offers melee weapons only, laid out at the start.
class ArenaWeaponsTest : public match_test::MatchTest {};

TEST_F(ArenaWeaponsTest, TheFirstMatchLaysOutMeleeWeaponsWhenItStarts) {
  LoadMatch();
  ASSERT_TRUE(Match().level);
  engine::GameObject* g = Build(kArenaWeapons, &Match().level->transform());
  auto* spawn = g->GetComponent<WeaponSpawn>();
  RunFrames(2);
  EXPECT_TRUE(spawn->Spawned().empty()) << "warm-up";
  // Loading the match leaves it in its warm-up; Play() is what starts it and thereby brings the
  // weapons out.
  Match().Play();
  ASSERT_EQ(spawn->Spawned().size(), 3u);
  for (const auto& ref : spawn->Spawned()) EXPECT_EQ(KindOf(*ref.Get()), Kind::Melee);
}

// The shipped weapon templates: what a weapon needs to be picked up, held and used.
TEST_F(WeaponTest, TheShippedWeaponsAreCompleteAndEachHasItsOwnNumbers) {
  struct Case {
    const char* path;
    Kind kind;
    WeaponType type;
  };
  const uint32_t character = weapon_test::Bit("Character");
  std::set<std::string> numbers;
  for (Case c :
       {Case{"Weapons/Bat", Kind::Melee, WeaponType::Melee}, Case{"Weapons/Sword", Kind::Melee, WeaponType::Melee},
        Case{"Weapons/Pistol", Kind::Ranged, WeaponType::Shooting},
        Case{"Weapons/Flamethrower", Kind::Spray, WeaponType::Shooting},
        Case{"Weapons/Bomb", Kind::Thrown, WeaponType::Thrower},
        Case{"Weapons/Brick", Kind::Thrown, WeaponType::Thrower}}) {
    SCOPED_TRACE(c.path);
    // Created before the weapon, so that errors logged while its template is read are captured.
    engine::LogCapture log;
    Weapon* w = MakeWeapon(c.path, {0, 0.3f, 0});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << "every field read";
    EXPECT_EQ(KindOf(*w), c.kind);
    EXPECT_EQ(w->type, c.type);
    EXPECT_EQ(w->gameObject().Layer(), weapon_test::LayerOf("Weapon"));
    EXPECT_NE(w->Body(), nullptr) << "lies free";
    EXPECT_EQ(w->characterLayers, character);
    EXPECT_GT(w->minDamage, 0);
    EXPECT_LE(w->minDamage, w->maxDamage);
    EXPECT_GE(w->aimRange, w->attackRange);
    // Joins range, damage limits and pulse into one key. Two weapons with the same four values
    // would give the same key, and the set would end up with fewer than six.
    numbers.insert(std::to_string(w->attackRange) + "/" + std::to_string(w->minDamage) + "/" +
                   std::to_string(w->maxDamage) + "/" + std::to_string(w->attackPulse));

    int solids = 0;
    int picks = 0;
    for (const auto& ref : w->weaponColliders) {
      engine::Collider* col = ref.Get();
      ASSERT_NE(col, nullptr);
      // Pick-up zones are checked through their PickWeapon below; the tag and layer rules here
      // apply to the solid shapes.
      if (col->IsTrigger()) continue;
      ++solids;
      EXPECT_TRUE(col->gameObject().CompareTag(Weapon::TAG));
      EXPECT_EQ(col->gameObject().Layer(), weapon_test::LayerOf("Weapon"));
    }
    for (PickWeapon* pick : w->gameObject().GetComponentsInChildren<PickWeapon>(true)) {
      ++picks;
      EXPECT_EQ(pick->weapon.Get(), w);
      EXPECT_EQ(pick->gameObject().Layer(), weapon_test::LayerOf("Pickup"));
      auto* zone = pick->gameObject().GetComponent<engine::Collider>();
      ASSERT_NE(zone, nullptr);
      EXPECT_TRUE(zone->IsTrigger());
      ASSERT_TRUE(pick->weaponFX);
      EXPECT_TRUE(pick->weaponFX->ActiveSelf());
    }
    EXPECT_GE(solids, 1);
    EXPECT_EQ(picks, 1);

    switch (c.kind) {
      case Kind::Melee:
        EXPECT_TRUE(static_cast<MeleeWeapon*>(w)->collisionFX);
        EXPECT_GT(static_cast<MeleeWeapon*>(w)->minImpulse, 0);
        break;
      case Kind::Ranged: {
        auto* gun = static_cast<RangedWeapon*>(w);
        EXPECT_TRUE(gun->firePoint);
        EXPECT_TRUE(gun->fireFX);
        ASSERT_TRUE(gun->bullet);
        // The bullet is a template of its own, so one is created to look at its parts and
        // destroyed again at the end of the case.
        engine::GameObject* shot = engine::Instantiate(gun->bullet);
        ASSERT_NE(shot, nullptr);
        auto* b = shot->GetComponent<Bullet>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(shot->Layer(), weapon_test::LayerOf("Bullet"));
        // Masking and comparing with the whole value requires each bit of the fighters' layer to
        // be set. For the wall, a non-zero result is enough.
        EXPECT_EQ(b->hitLayers & character, character);
        EXPECT_NE(b->hitLayers & weapon_test::Bit("Wall"), 0u);
        EXPECT_TRUE(b->hitFX);
        ASSERT_NE(shot->GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_TRUE(shot->GetComponent<engine::Rigidbody>()->IsKinematic()) << "meets static walls";
        EXPECT_GT(b->lifeTime, w->attackRange);
        engine::Object::Destroy(shot);
        break;
      }
      case Kind::Spray: {
        auto* spray = static_cast<SprayWeapon*>(w);
        ASSERT_TRUE(spray->fx);
        EXPECT_FALSE(spray->fx->ActiveSelf());
        ASSERT_TRUE(spray->audioSource);
        EXPECT_TRUE(spray->audioSource->Loop());
        break;
      }
      case Kind::Thrown: {
        auto* thrown = static_cast<ThrowWeapon*>(w);
        EXPECT_EQ(thrown->throwToLayers, character);
        EXPECT_GT(w->attackRange, thrown->minThrowRange) << "a target in range can be far enough to throw at";
        break;
      }
    }
    engine::Object::Destroy(&w->gameObject());
    RunFrames(1);
  }
  EXPECT_EQ(numbers.size(), 6u) << "no two weapons share their numbers";
}

TEST_F(WeaponTest, TheEffectsPutThemselvesAway) {
  for (const char* path : {"Weapons/FX/Spark", "Weapons/FX/MuzzleFlash", "Weapons/FX/BulletHit"}) {
    SCOPED_TRACE(path);
    // The reference is expected to turn false once its object is destroyed, so it can still be
    // asked after the effect has gone, where a plain pointer could not.
    engine::Ref<engine::GameObject> fx = engine::Instantiate(engine::LoadPrefab(path));
    ASSERT_TRUE(fx);
    EXPECT_NE(fx->GetComponent<AutoDisable>(), nullptr);
    RunSeconds(0.5);
    EXPECT_FALSE(fx);
  }
  // Without `destroy` the object is only switched off, and comes back for another run.
  engine::GameObject* g = engine::GameObject::Create("Flash");
  g->AddComponent<AutoDisable>()->lifeTime = 0.25f;
  // With a lifetime of 0.25 s the object is still on at 0.2 s and off at 0.3 s.
  RunSeconds(0.2);
  EXPECT_TRUE(g->ActiveSelf());
  RunSeconds(0.1);
  EXPECT_FALSE(g->ActiveSelf());
  g->SetActive(true);
  // Counted from the first activation this would be 0.5 s, far past the lifetime. That the object
  // is still on shows that the countdown begins anew each time it is switched on.
  RunSeconds(0.2);
  EXPECT_TRUE(g->ActiveSelf());
}

TEST_F(WeaponTest, TheShippedFighterHasItsHandMountUnderTheRightHand) {
  CharacterBase* a = Fighter({0, 0, 0});
  Settle();
  engine::Transform* mount =
      a->transform().Find("Body/Skeleton/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand/WeaponMount");
  ASSERT_NE(mount, nullptr);
  EXPECT_NE(mount->gameObject().GetComponent<WeaponHolder>(), nullptr);
  // The fighter must refer to this same mount, since that is where a weapon is attached when it is
  // picked up.
  EXPECT_EQ(a->WeaponHolder.Get(), mount->gameObject().GetComponent<WeaponHolder>());
  ASSERT_TRUE(a->RightHandMuscle);
  EXPECT_EQ(a->RightHandMuscle->Target(), mount->Parent()) << "the mount rides on the bone the hand muscle follows";
}

}  // namespace
