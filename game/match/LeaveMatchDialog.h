#pragma once
// "Leave the match?": what the HOME button asks once the fight is on, since leaving
// forfeits it. The fight stands still while the question is up (a pause through the
// shared time scale), and the answer either goes home or resumes the fight where it
// stood. Before the fight starts there is nothing to lose, and HOME leaves at once.
//
// The component sits on an object that stays active; `panel` is the dialog itself,
// shown only while asking: a dimmed backdrop over the whole screen (so nothing under it
// takes a tap or a key) and the question with its two buttons, wired by the scene to
// "Stay" and "Leave".
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/items/SceneEvent.h"

class LeaveMatchDialog : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(LeaveMatchDialog)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("panel", &LeaveMatchDialog::panel);
  }
  engine::Ref<engine::GameObject> panel;

  bool IsAsking() const { return asking_; }
  // Shows the question and pauses the fight; nothing when it is already up.
  void Ask();
  // Resumes the fight.
  void Stay();
  // Resumes the clock and goes home.
  void Leave();

  bool CallByName(const std::string& method) override;
  void Awake() override;
  // The match may end some other way while the question is up (it cannot while the
  // clock is stopped, but a scene change can take it): the question goes with it.
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Close();
  bool asking_ = false;
};
