#pragma once
// Where and when an arena gets its key. One KeySpawn sits in each arena; its child
// objects are the places a key may lie, in child order.
//
// The rule, decided when the match starts (the moment the fighters are let loose):
//   n = the stored match counter "KEY_MATCH_COUNT" (int, absent = 0; a negative value
//       counts as 0), the number of matches this installation has started in an arena
//       with a KeySpawn before this one. Every start raises it by one, key or not.
//   i = Key::AppearIndex(), the installation's appearance index (0 or 2, drawn once).
//   A key lies in this match exactly when n % Key::RANDOM_APPEAR_RANGE == i: every
//   third match, the 1st, 4th, 7th ... for i = 0 and the 3rd, 6th, 9th ... for i = 2.
//   It lies at child (i + n / Key::RANDOM_APPEAR_RANGE) % (number of children), so
//   successive keys walk through the arena's places; with no children, at the
//   KeySpawn itself.
// Nothing but the two stored values decides, so an installation sees keys at a
// steady rhythm whichever arenas it is given.
//
// Why the start and not the building of the arena: the match scene is built behind
// the home screen and rebuilt whenever a screen reloads it (a new outfit, leaving the
// chest room), so building does not mean playing; counting builds would let reloads
// eat the key matches. Counting starts counts the matches actually played.
#include <any>
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"
#include "game/extras/Key.h"
#include "game/foundation/EventManager.h"

class KeySpawn : public engine::Component {
  KA_COMPONENT(KeySpawn)

 public:
  // Preference key of the match counter (int; absent counts as 0).
  static constexpr const char* KEY_MATCH_COUNT = "KEY_MATCH_COUNT";
  // The key template used when `keyPrefab` is not set.
  static constexpr const char* KEY_PREFAB = "Extras/Key";

  template <class F>
  static void DeclareFields(F& f) {
    f("keyPrefab", &KeySpawn::keyPrefab);
  }

  std::shared_ptr<const engine::Prefab> keyPrefab;

  // The key placed in this match; null before the start, in a match without a key,
  // and once the key object is gone.
  Key* PlacedKey() const { return placed_.Get(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
  void Place();

  bool started_ = false;  // one count per match, however often the start is announced
  engine::Ref<Key> placed_;
};
