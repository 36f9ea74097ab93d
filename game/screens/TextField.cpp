/*
 * Cuts a finished edit to the byte limit before storing it, so listeners receive the stored text.
 */
#include "game/screens/TextField.h"

#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(TextField)

void TextField::EndEdit(const std::string& value) {
  text = value;
  if (characterLimit > 0 && text.size() > static_cast<size_t>(characterLimit)) text.resize(static_cast<size_t>(characterLimit));
  onEndEdit_.Invoke(text);
}
