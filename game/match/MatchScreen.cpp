/*
 * Passes the match screen's buttons on to the current Gameplay and shows the objects that suit its
 * state. Update polls that state each frame, so nothing has to announce a change. OpenHome asks
 * through the dialog only during play.
 */
#include "game/match/MatchScreen.h"

#include "engine/data/SceneFile.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(MatchScreen)

void MatchScreen::Play() {
  if (Gameplay* match = Gameplay::Instance()) match->Play();
}

void MatchScreen::OpenHome() {
  Gameplay* match = Gameplay::Instance();
  if (match == nullptr) return;
  if (LeaveMatchDialog* dialog = leaveDialog.Get(); dialog != nullptr && match->IsPlaying()) {
    dialog->Ask();
    return;
  }
  match->OpenHome();
}

bool MatchScreen::CallByName(const std::string& method) {
  if (method == "Play") Play();
  else if (method == "OpenHome") OpenHome();
  else return false;
  return true;
}

void MatchScreen::Update() {
  const Gameplay* match = Gameplay::Instance();
  // Without a match the state is None, which switches the start panel, controls and home button
  // off.
  const Gameplay::State state = match != nullptr ? match->CurrentState() : Gameplay::State::None;
  if (engine::GameObject* panel = startPanel.Get()) panel->SetActive(state == Gameplay::State::WarmUp);
  if (engine::GameObject* c = controls.Get()) c->SetActive(state == Gameplay::State::Play);
  if (engine::GameObject* home = homeButton.Get()) home->SetActive(state == Gameplay::State::WarmUp || state == Gameplay::State::Play);
}
