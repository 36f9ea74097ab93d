#pragma once
// A key lying in an arena. Any fighter that walks into its trigger collects it: the
// model goes, the pick-up effect shows, the overlay plays its key-collected widget and
// the collect sound plays. A key is collected once in its life and never lies again.
//
// The key's object carries both this component and its trigger collider (trigger
// notices reach the components of the collider's own object), on a layer that meets
// the fighters' layer.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

class Key : public engine::Component {
  KA_COMPONENT(Key)

 public:
  // Preference key of the installation's appearance index (int; absent counts as -1).
  static constexpr const char* RANDOM_APPEAR_INDEX_KEY = "RANDOM_APPEAR_INDEX_KEY";
  static constexpr int RANDOM_APPEAR_RANGE = 3;

  // True once a key has been collected in the current match. Cleared whenever a key
  // object is created and when the chest room opens; lives for the process.
  inline static bool Holding = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("model", &Key::model);
    f("fx", &Key::fx);
  }

  engine::Ref<engine::GameObject> model;
  engine::Ref<engine::GameObject> fx;
  // The first collider on the key's object or below it, found at creation.
  engine::Ref<engine::Collider> triggerCollider;

  // The stored appearance index. On the first read of an installation (nothing stored,
  // or a negative value) an integer in [0, RANDOM_APPEAR_RANGE) is drawn and stored,
  // a draw of 1 stored as 0: the index is 0 two times in three and 2 otherwise. A
  // non-negative stored value is returned as it is and never drawn again.
  static int AppearIndex();

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
