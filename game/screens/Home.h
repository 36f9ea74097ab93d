#pragma once
// The home screen. So far it only makes sure the boot scene has run; the outfit cards,
// the name field and the start button come with the screen itself.
#include "engine/core/Component.h"

class Home : public engine::Component {
  KA_COMPONENT(Home)

 public:
  void Awake() override;
};
