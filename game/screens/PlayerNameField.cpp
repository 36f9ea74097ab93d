/*
 * Carries the player name between Profile and the InputField: OnEnable fills the field, and the
 * end of an edit stores the text.
 */
#include "game/screens/PlayerNameField.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "engine/ui/InputField.h"

KA_REGISTER_COMPONENT(PlayerNameField)

engine::InputField* PlayerNameField::inputField() const { return gameObject().GetComponent<engine::InputField>(); }

void PlayerNameField::Awake() {
  engine::InputField* field = inputField();
  if (field == nullptr) return;
  // The saved name (or the default one) is there to be typed over, not added to.
  field->selectAllOnFocus = true;
  engine::Ref<PlayerNameField> self = this;
  // Added in Awake and not in OnEnable, which would attach one more listener each time the object
  // is shown again. The callback checks its Ref, as the field may call after this component is
  // gone.
  field->OnEndEdit().AddListener([self](const std::string& v) {
    if (PlayerNameField* f = self.Get()) f->UpdatePlayerName(v);
  });
}

void PlayerNameField::OnEnable() {
  engine::InputField* field = inputField();
  if (field == nullptr) return;
  if (Profile* profile = Profile::Instance()) field->SetText(profile->PlayerName());
}

void PlayerNameField::UpdatePlayerName(const std::string& v) {
  if (inputField() == nullptr) return;
  if (Profile* profile = Profile::Instance()) profile->SetPlayerName(v);
  Profile::Checkpoint();
}
