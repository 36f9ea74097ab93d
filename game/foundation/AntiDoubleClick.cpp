/*
 * A click takes the graphic out of raycasts and starts a countdown, which Update runs down before
 * putting the graphic back.
 */
#include "game/foundation/AntiDoubleClick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(AntiDoubleClick)

void AntiDoubleClick::Awake() { MaskableGraphic = gameObject().GetComponent<engine::Graphic>(); }

void AntiDoubleClick::OnPointerClick(const engine::PointerEventData&) {
  engine::Graphic* graphic = MaskableGraphic.Get();
  if (graphic == nullptr) return;
  timeSinceAnti = antiTime;
  graphic->SetRaycastTarget(false);
}

void AntiDoubleClick::Update() {
  if (timeSinceAnti <= 0) return;
  timeSinceAnti -= engine::Time::DeltaTime();
  // Reached with zero or less only on the update that ends the countdown; later ones leave at the
  // first line.
  if (timeSinceAnti <= 0)
    if (engine::Graphic* graphic = MaskableGraphic.Get()) graphic->SetRaycastTarget(true);
}
