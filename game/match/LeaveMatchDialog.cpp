/*
 * Stops the clock while the player is asked whether to leave. Ask requests a time scale of 0 and
 * Close releases it, with `asking_` pairing the two. Both answers, the end of play, disabling and
 * destruction all go through Close.
 */
#include "game/match/LeaveMatchDialog.h"

#include "engine/data/SceneFile.h"
#include "game/foundation/TimeScale.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(LeaveMatchDialog)

void LeaveMatchDialog::Awake() {
  if (engine::GameObject* p = panel.Get()) p->SetActive(false);
}

void LeaveMatchDialog::Ask() {
  if (asking_) return;
  asking_ = true;
  TimeScale::Request(this, 0);
  if (engine::GameObject* p = panel.Get()) p->SetActive(true);
}

void LeaveMatchDialog::Close() {
  // OnDisable and OnDestroy may both arrive after an answer; the flag makes those calls do
  // nothing.
  if (!asking_) return;
  asking_ = false;
  TimeScale::Release(this);
  if (engine::GameObject* p = panel.Get()) p->SetActive(false);
}

void LeaveMatchDialog::Stay() { Close(); }

void LeaveMatchDialog::Leave() {
  // The pause is released before OpenHome runs, so leaving does not start with the clock still
  // held.
  Close();
  if (Gameplay* match = Gameplay::Instance()) match->OpenHome();
}

bool LeaveMatchDialog::CallByName(const std::string& method) {
  if (method == "Stay") Stay();
  else if (method == "Leave") Leave();
  else if (method == "Ask") Ask();
  else return false;
  return true;
}

void LeaveMatchDialog::Update() {
  if (!asking_) return;
  const Gameplay* match = Gameplay::Instance();
  if (match == nullptr || !match->IsPlaying()) Close();
}

void LeaveMatchDialog::OnDisable() { Close(); }
void LeaveMatchDialog::OnDestroy() { Close(); }
