#pragma once
// A bullet in flight: moves straight on at its speed every physics step and stops at
// the first thing of `hitLayers` its trigger meets, hurting the fighter it belongs to,
// or once it has flown `lifeTime` metres. A stopped bullet is deactivated, not
// destroyed. It needs a trigger collider and a kinematic body to meet static walls.
//
// It flies through the fighter that fired it: in the guard pose the gun hand is inside
// the fighter's own movement capsule, so every shot would start by striking the shooter.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/SceneFile.h"
#include "game/weapons/WeaponUtils.h"

class CharacterBase;

class Bullet : public engine::Component {
  KA_COMPONENT(Bullet)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("speed", &Bullet::speed);
    f("lifeTime", &Bullet::lifeTime);
    f("hitLayers", &Bullet::hitLayers);
    f.Custom("hitFX", [](auto& c, const engine::Json::Value& v, engine::FieldContext& ctx) {
      return weapon_utils::ReadTemplate(v, c.hitFX, ctx, "hitFX");
    });
    f("damage", &Bullet::damage);
  }

  float speed = 1.0f;     // m/s
  float lifeTime = 5.0f;  // the farthest it flies, in metres
  uint32_t hitLayers = 0;
  // The impact effect, spawned where the bullet stops.
  std::shared_ptr<const engine::Prefab> hitFX;
  float damage = 0.1f;
  engine::Vector3 direction{};
  float travel = 0;  // metres flown so far
  // The fighter that fired it; none for a bullet fired by no one.
  engine::Ref<CharacterBase> shooter;
  // The kind of weapon that fired it, for the fight statistics.
  std::string firedFrom = "bullet";

  void Fire(engine::Vector3 dir) { direction = dir; }
  // Stops the bullet: sound, impact effect, then the bullet goes inactive.
  void Hit();

  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
