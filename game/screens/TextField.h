#pragma once
// A one-line text input. The engine's widgets have no text input yet, so the home
// screen brings its own; the text is what the player typed, and finishing an edit
// (the keyboard's done key, or leaving the field) tells the edit listeners.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"

class TextField : public engine::Component {
  KA_COMPONENT(TextField)

 public:
  using EditEvent = engine::UiEvent<const std::string&>;

  template <class F>
  static void DeclareFields(F& f) {
    f("text", &TextField::text);
    f("characterLimit", &TextField::characterLimit);
  }

  // At most this many bytes are kept from an edit; 0 means no limit.
  int characterLimit = 0;

  const std::string& Text() const { return text; }
  // Fills the field without telling anyone (showing a saved value).
  void SetText(const std::string& value) { text = value; }
  // The player has finished editing with this text.
  void EndEdit(const std::string& value);
  EditEvent& OnEndEdit() { return onEndEdit_; }

 private:
  std::string text;
  EditEvent onEndEdit_;
};
