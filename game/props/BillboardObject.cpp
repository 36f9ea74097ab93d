/*
 * Copies the main camera's rotation, found once in Awake, onto this object late in every frame.
 */
#include "game/props/BillboardObject.h"

#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(BillboardObject)

void BillboardObject::Awake() { cam = engine::Camera::Main(); }

void BillboardObject::LateUpdate() {
  if (const engine::Camera* camera = cam.Get()) transform().SetRotation(camera->transform().Rotation());
}
