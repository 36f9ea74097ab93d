/*
 * Runs the tutorial as a small state machine: Update moves step_ from Move through Punch and
 * KnockOut to Done, and ShowLine puts the line for the current step on the hint and its shadow. A
 * step ends on the player's action or on stepTime_, which Advance clears so that each step gets
 * its full time.
 */
#include "game/match/TutorialHints.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(TutorialHints)

namespace {
// A null line hides the text object. State and text are compared first, so a line that stays the
// same is not set again every frame.
void ShowLine(engine::Text* text, const char* line) {
  if (text == nullptr) return;
  const bool on = line != nullptr;
  if (text->gameObject().ActiveSelf() != on) text->gameObject().SetActive(on);
  if (on && text->GetText() != line) text->SetText(line);
}
}  // namespace

const char* TutorialHints::Line(Step step, bool keyboard) {
  switch (step) {
    case Step::Move: return keyboard ? "WASD or arrows to move" : "Drag to move";
    case Step::Punch: return keyboard ? "Press Space to punch" : "Tap HIT to punch";
    case Step::KnockOut: return "Knock someone out!";
    case Step::Done: break;
  }
  return nullptr;
}

// Relies on the steps being numbered consecutively. Update doesn't reach this in Done, so step_
// can't run past it.
void TutorialHints::Advance() {
  step_ = static_cast<Step>(static_cast<int>(step_) + 1);
  stepTime_ = 0;
}

void TutorialHints::Update() {
  const engine::Input* input = engine::Input::Current();
  const bool keyboard = input != nullptr && input->KeyboardLikely();
  // Comes before the teaching check, so the keyboard hint is kept right in other arenas and before
  // play too.
  if (engine::GameObject* k = keyHint.Get(); k != nullptr && k->ActiveSelf() != keyboard) k->SetActive(keyboard);

  const Gameplay* match = Gameplay::Instance();
  const CharacterBase* player = match != nullptr ? match->Player() : nullptr;
  const bool teaching = match != nullptr && match->IsPlaying() && match->levelName == arena && player != nullptr &&
                        player->character && step_ != Step::Done;
  if (!teaching) {
    ShowLine(hint.Get(), nullptr);
    ShowLine(shadow.Get(), nullptr);
    return;
  }
  const engine::Vector3 at = player->character->transform().Position();
  // The starting point is taken once, on the first taught frame, and the Move step measures its
  // distance from there.
  if (!started_) {
    started_ = true;
    startedAt_ = at;
  }
  // Game time: a paused fight holds the line on the screen.
  stepTime_ += engine::Time::DeltaTime();
  switch (step_) {
    case Step::Move:
      if (stepTime_ >= kStepSeconds || engine::Vector3::Distance(at, startedAt_) >= kMoveMetres) Advance();
      break;
    case Step::Punch:
      if (stepTime_ >= kStepSeconds ||
          (input != nullptr && (input->IsPressed("<Gamepad>/buttonSouth") || input->IsPressed("<Keyboard>/space"))))
        Advance();
      break;
    case Step::KnockOut:
      if (stepTime_ >= kLastStepSeconds) Advance();
      break;
    case Step::Done: break;
  }
  // Read after the switch, so a step that has just begun shows its line this frame, and Done
  // yields null and hides both texts.
  const char* line = Line(step_, keyboard);
  ShowLine(hint.Get(), line);
  ShowLine(shadow.Get(), line);
}
