#pragma once
// A weapon that is thrown at the target: the throw releases it with a push, and the
// first other fighter its trigger meets within the next 5 s is hurt and knocked down.
#include <cstdint>

#include "engine/data/SceneFile.h"
#include "engine/tween/Tween.h"
#include "game/weapons/Weapon.h"

class ThrowWeapon : public Weapon {
  KA_COMPONENT(ThrowWeapon)

 public:
  // Seconds of real time after a pick-up before the weapon can be thrown.
  static constexpr float THROW_DELAY = 2.0f;
  // Seconds of unscaled time a throw can hit for.
  static constexpr float FLIGHT_TIME = 5.0f;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("throwForce", &ThrowWeapon::throwForce);
    f("hitForce", &ThrowWeapon::hitForce);
    f("minThrowRange", &ThrowWeapon::minThrowRange);
    f("throwToLayers", &ThrowWeapon::throwToLayers);
  }

  float throwForce = 500;
  float hitForce = 500;
  float minThrowRange = 2.5f;  // metres: a nearer focus target is not thrown at
  uint32_t throwToLayers = 0;
  // Who threw it; set only while the throw can still hit.
  engine::Ref<CharacterBase> thrower;
  float pickUpTime = 0;  // real time of the last pick-up
  engine::TweenHandle delayTween;

  void OnPickUp(CharacterBase& fighter) override;
  bool Attack(CharacterBase& fighter) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;
};
