#pragma once
// A developer's read-out over the match: the smoothed frame time in the top-left corner
// and two buttons that step the player's level down ("Prev") and up ("Next") and
// restart the match on it, to try any arena at once. Drawn through the immediate-mode
// overlay, so only windowed runs show it, and only while `debug` is on.
#include <string>

#include "engine/core/Component.h"

class GameDebug : public engine::Component {
  KA_COMPONENT(GameDebug)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("debug", &GameDebug::debug);
  }

  bool debug = false;
  // Seconds per frame, smoothed over the last ten frames or so.
  float deltaTime = 0;

  // "16.7 ms (60 fps)" for a frame time of 1/60 s.
  static std::string ReadOut(float deltaTime);
  // What the buttons do: the level moves by one, unbounded, and the match restarts.
  static void Next() { StepLevel(1); }
  static void Prev() { StepLevel(-1); }

  void Update() override;
  void OnGUI() override;

 private:
  static void StepLevel(int by);
};
