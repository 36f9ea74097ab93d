#pragma once
// Presses the button on its object from the keyboard or a pad, so every screen can be
// played without a pointer: Enter or Space on "PLAY" and "CONTINUE", Escape on "SKIP".
// The press goes through the same pointer rules as a tap on the button's centre: a
// button that is not interactable, hidden, or covered (the loading panel lies over
// it) is not pressed, nor one whose AntiDoubleClick still blocks taps. A key already held when the screen appears, or typed into a
// text field, must be let go first.
#include <string>
#include <vector>

#include "engine/core/Component.h"

class KeyShortcut : public engine::Component {
  KA_COMPONENT(KeyShortcut)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("keys", &KeyShortcut::keys);
  }

  // Control paths ("<Keyboard>/enter", "<Gamepad>/buttonSouth"); any one presses.
  std::vector<std::string> keys;

  void OnEnable() override;
  void Update() override;

 private:
  bool armed_ = false;  // every key has been up since the screen appeared
  bool wasDown_ = false;
};
