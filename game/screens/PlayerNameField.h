#pragma once
// The name field on the home screen: shows the saved player name and saves what the
// player types into it. The text input is the InputField on the same object.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class InputField;
}

class PlayerNameField : public engine::Component {
  KA_COMPONENT(PlayerNameField)

 public:
  // Bound to the text input's edit event.
  void UpdatePlayerName(const std::string& v);

  void Awake() override;
  void OnEnable() override;

 private:
  engine::InputField* inputField() const;
};
