/*
 * Sums frame times and acts in the first Update where the sum reaches lifeTime, so a lifeTime of 0
 * ends at the first Update.
 */
#include "game/weapons/AutoDisable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

KA_REGISTER_COMPONENT(AutoDisable)

void AutoDisable::Update() {
  elapsed_ += engine::Time::DeltaTime();
  if (elapsed_ < lifeTime) return;
  if (destroy)
    engine::Object::Destroy(&gameObject());
  else
    gameObject().SetActive(false);
}
