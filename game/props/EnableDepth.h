#pragma once
// Asks its object's camera for a depth texture: passes that read how far each pixel
// lies (soft edges where things meet the ground) need one.
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"

class EnableDepth : public engine::Component {
  KA_COMPONENT(EnableDepth)

 public:
  engine::Ref<engine::Camera> cam;

  void Start() override;
};
