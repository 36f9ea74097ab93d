#pragma once
// The match screen over the arena: "tap to fight" while the match warms up (a tap
// anywhere, Space, Enter or the pad's south or start button calls Gameplay.Play), the
// stick and the attack button while it runs, and the way back home at any time before
// the end. Its buttons reach the match controller through the scene's handlers
// ("Play", "OpenHome").
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/items/SceneEvent.h"

class MatchScreen : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(MatchScreen)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("startPanel", &MatchScreen::startPanel);
    f("controls", &MatchScreen::controls);
    f("homeButton", &MatchScreen::homeButton);
  }

  engine::Ref<engine::GameObject> startPanel;
  engine::Ref<engine::GameObject> controls;
  engine::Ref<engine::GameObject> homeButton;

  // The keys and pad buttons that start a waiting match.
  static constexpr const char* kStartControls[] = {"<Keyboard>/space", "<Keyboard>/enter", "<Gamepad>/buttonSouth",
                                                   "<Gamepad>/start"};

  void Play();
  void OpenHome();
  bool CallByName(const std::string& method) override;

  void Update() override;

 private:
  void Show();
  // A start key held since before the warm-up must be let go first, so the key that
  // pressed "continue" on the last screen does not also start this match.
  bool startKeyReleased_ = false;
};
