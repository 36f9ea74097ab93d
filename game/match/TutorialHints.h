#pragma once
// The first match teaches the controls, one line at a time at the top of the screen:
// how to move, how to punch, then what wins. Each line waits for the player to do it
// (move a couple of metres, press the attack) or for a few seconds, whichever comes
// first; the last stays a little and goes.
//
// The lines name what the player has: gestures on a touch screen, keys where a
// keyboard is likely (Input::KeyboardLikely). The same rule shows or hides the warm-up
// panel's "or press Space". Outside the tutorial arena no lines are shown.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

class TutorialHints : public engine::Component {
  KA_COMPONENT(TutorialHints)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("hint", &TutorialHints::hint);
    f("shadow", &TutorialHints::shadow);
    f("keyHint", &TutorialHints::keyHint);
    f("arena", &TutorialHints::arena);
  }
  engine::Ref<engine::Text> hint;
  // A dark copy behind the line, for pale floors.
  engine::Ref<engine::Text> shadow;
  // The warm-up panel's keyboard line, shown only where a keyboard is likely.
  engine::Ref<engine::GameObject> keyHint;
  std::string arena = "level-tutorial";

  enum class Step { Move = 0, Punch = 1, KnockOut = 2, Done = 3 };
  static constexpr float kStepSeconds = 6.0f;
  static constexpr float kLastStepSeconds = 4.0f;
  static constexpr float kMoveMetres = 2.0f;
  static const char* Line(Step step, bool keyboard);

  Step CurrentStep() const { return step_; }

  void Update() override;

 private:
  void Advance();
  Step step_ = Step::Move;
  bool started_ = false;
  float stepTime_ = 0;
  engine::Vector3 startedAt_;
};
