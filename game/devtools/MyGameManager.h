#pragma once
// The developer's reset: a button that wipes every saved thing (profile, settings,
// catalogues, counters) and reloads the screen it sits on, as on a fresh install.
#include "engine/core/Component.h"
#include "engine/ui/Button.h"

class MyGameManager : public engine::Component {
  KA_COMPONENT(MyGameManager)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("DebugResetButton", &MyGameManager::DebugResetButton);
  }

  engine::Ref<engine::Button> DebugResetButton;

  void Start() override;
  void DebugReset();
};
