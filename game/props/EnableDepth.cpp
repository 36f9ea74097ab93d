/*
 * Switches on the depth texture of the camera on this same object, if it has one.
 */
#include "game/props/EnableDepth.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(EnableDepth)

void EnableDepth::Start() {
  cam = gameObject().GetComponent<engine::Camera>();
  if (engine::Camera* camera = cam.Get()) camera->SetDepthTexture(true);
}
