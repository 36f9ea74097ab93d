#pragma once
// A trigger that hands a prop to a standing fighter's prop muscle, for weapons carried
// by the ragdoll puppet rather than by the hand mount.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"

class WeaponPickUpTrigger : public engine::Component {
  KA_COMPONENT(WeaponPickUpTrigger)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("prop", &WeaponPickUpTrigger::prop);
    f("characterLayers", &WeaponPickUpTrigger::characterLayers);
  }

  // The object the puppet carries.
  engine::Ref<engine::GameObject> prop;
  uint32_t characterLayers = 0;

  // Whether some fighter's prop muscle holds `prop` now.
  bool PropPickedUp() const;
  void OnTriggerEnter(engine::Collider& other) override;
};
