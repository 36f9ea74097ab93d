#pragma once
// The match screen over the arena: "tap to fight" while the match warms up (a tap
// anywhere calls Gameplay.Play; the panel's KeyShortcut lets Space, Enter or the pad
// press it too), the stick and the attack button while it runs, and the way back home
// at any time before the end. Its buttons reach the match controller through the
// scene's handlers ("Play", "OpenHome").
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/items/SceneEvent.h"
#include "game/match/LeaveMatchDialog.h"

class MatchScreen : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(MatchScreen)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("startPanel", &MatchScreen::startPanel);
    f("controls", &MatchScreen::controls);
    f("homeButton", &MatchScreen::homeButton);
    f("leaveDialog", &MatchScreen::leaveDialog);
  }

  engine::Ref<engine::GameObject> startPanel;
  engine::Ref<engine::GameObject> controls;
  engine::Ref<engine::GameObject> homeButton;
  // Asks before a fight in progress is left; without one HOME leaves at once.
  engine::Ref<LeaveMatchDialog> leaveDialog;

  void Play();
  void OpenHome();
  bool CallByName(const std::string& method) override;

  // Shows what belongs to the match's state.
  void Update() override;
};
