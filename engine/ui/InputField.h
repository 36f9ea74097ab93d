#pragma once
// A one-line text input. A click focuses it (when interactable); while it is focused the
// input module feeds it what the player types. Enter, Escape (keeping the text), a
// pointer pressing anywhere outside it, or its object going inactive ends the edit,
// and OnEndEdit hears the text once per edit.
//
// At most one field is focused at a time: focusing another ends this one's edit first.
// With selectAllOnFocus, focusing selects the whole text, so the first key typed
// replaces it (and the first delete clears it): a default is typed over, not onto.
// A text cut at the limit loses the spaces the cut left at its end.
// The text lives here; textComponent only shows it (and the placeholder shows while the
// text is empty), so a missing or destroyed Text loses nothing.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler {
  KA_COMPONENT(InputField)

 public:
  using EditEvent = UiEvent<const std::string&>;
  static constexpr float kDefaultCaretBlinkRate = 0.85f;

  // At most this many bytes of text; 0 means no limit. Cuts fall between UTF-8
  // sequences, so a limit may keep a byte or three less than it allows.
  int characterLimit = 0;
  // Shows the text. May be null.
  Ref<engine::Text> textComponent;
  // Shown only while the text is empty. May be null.
  Ref<engine::Text> placeholder;
  // Caret blinks per second of real time; 0 keeps it steady.
  float caretBlinkRate = kDefaultCaretBlinkRate;
  bool selectAllOnFocus = false;
  // Shown while the whole text is selected (a highlight behind it). May be null.
  Ref<Graphic> selectionHighlight;
  // While selected the text itself takes this colour, so a field with no highlight of
  // its own still shows that typing will replace it.
  Color selectedTextColor{0.55f, 0.78f, 1.0f, 1.0f};

  // The whole text is selected: the next edit replaces it.
  bool AllSelected() const { return allSelected_ && IsFocused(); }
  void SelectAll();

  const std::string& Text() const { return text_; }
  // Fills the field without telling anyone (showing a saved value); cut to the limit.
  void SetText(const std::string& value);
  // The player has finished editing with this text: it is kept (cut to the limit),
  // OnValueChanged hears it if it differs, the field loses focus and OnEndEdit hears
  // it once.
  void EndEdit(const std::string& value);
  // After every change the player makes (typing, deleting, EndEdit with a new text).
  EditEvent& OnValueChanged() { return onValueChanged_; }
  EditEvent& OnEndEdit() { return onEndEdit_; }

  bool IsFocused() const;
  // Takes the focus when active, enabled and interactable; ends another field's edit.
  void ActivateInputField();
  // Ends the edit with the current text (OnEndEdit once); nothing when not focused.
  void DeactivateInputField();
  // The focused field, null when none.
  static InputField* Focused();

  // Typed text, UTF-8; control characters are dropped and what would pass the limit
  // is left out. Ignored unless focused.
  void InsertText(std::string_view utf8);
  // Removes the last character (a whole UTF-8 sequence). Ignored unless focused.
  void DeleteBackward();

  // Whether the caret shows now: while focused, on for the first half of each blink,
  // restarting with focus and with every edit so it shows while the player types.
  bool CaretVisible() const;

  void OnPointerClick(const PointerEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Assign(std::string value, bool notify);
  void Refresh();
  void RestartCaret();

  // The whole value if it fits, else its prefix within the limit less trailing spaces.
  std::string WithinLimit(std::string value) const;
  void SetSelected(bool on);

  std::string text_;
  bool allSelected_ = false;
  std::optional<Color> unselectedColor_;  // the text's own colour while it is tinted
  double caretStart_ = 0;
  EditEvent onValueChanged_;
  EditEvent onEndEdit_;
};

namespace Utf8 {
// The length of the longest prefix of `s` of at most `maxBytes` bytes that does not cut
// a multi-byte sequence.
size_t PrefixWithin(std::string_view s, size_t maxBytes);
}  // namespace Utf8

}  // namespace engine
