#pragma once
// Keeps a flat thing turned the way the main camera looks, so it reads face on from
// wherever the camera stands.
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"

class BillboardObject : public engine::Component {
  KA_COMPONENT(BillboardObject)

 public:
  engine::Ref<engine::Camera> cam;

  void Awake() override;
  // After the camera rig has placed the camera for this frame.
  void LateUpdate() override;
};
