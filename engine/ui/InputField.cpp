#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Serials are never reused, so a field from an engine that has gone reads as null.
Ref<InputField>& FocusedField() {
  static Ref<InputField> focused;
  return focused;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Drops ASCII control characters (new lines, tabs, escapes): the field is one line.
std::string Printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

size_t Utf8::PrefixWithin(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s.size();
  size_t n = maxBytes;
  // s[n] is the first byte left out; if it continues a sequence, that sequence starts
  // before n and must go too.
  while (n > 0 && IsContinuation(s[n])) --n;
  return n;
}

std::string InputField::WithinLimit(std::string value) const {
  if (characterLimit <= 0 || value.size() <= static_cast<size_t>(characterLimit)) return value;
  value.resize(Utf8::PrefixWithin(value, static_cast<size_t>(characterLimit)));
  // "Bob the Great Fighter" cut to "Bob the Great " would keep a space nobody sees.
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

void InputField::SetSelected(bool on) {
  allSelected_ = on;
  const bool shown = on && IsFocused();
  if (Graphic* g = selectionHighlight.Get()) g->SetEnabled(shown);
  engine::Text* text = textComponent.Get();
  if (text == nullptr) return;
  if (shown && !unselectedColor_) {
    unselectedColor_ = text->Color();
    text->SetColor(selectedTextColor);
  } else if (!shown && unselectedColor_) {
    text->SetColor(*unselectedColor_);
    unselectedColor_.reset();
  }
}

void InputField::SelectAll() {
  if (IsFocused()) SetSelected(!text_.empty());
}

void InputField::Assign(std::string value, bool notify) {
  value = WithinLimit(std::move(value));
  const bool changed = value != text_;
  text_ = std::move(value);
  Refresh();
  if (notify && changed) onValueChanged_.Invoke(text_);
}

void InputField::SetText(const std::string& value) { Assign(value, false); }

void InputField::EndEdit(const std::string& value) {
  Assign(value, true);
  if (IsFocused()) FocusedField().Reset();
  SetSelected(false);
  onEndEdit_.Invoke(text_);
}

bool InputField::IsFocused() const { return FocusedField().Get() == this; }

InputField* InputField::Focused() { return FocusedField().Get(); }

void InputField::ActivateInputField() {
  if (IsFocused()) return;
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  if (InputField* other = Focused()) other->DeactivateInputField();
  FocusedField() = this;
  RestartCaret();
  SetSelected(selectAllOnFocus && !text_.empty());
}

void InputField::DeactivateInputField() {
  if (!IsFocused()) return;
  EndEdit(text_);
}

void InputField::InsertText(std::string_view utf8) {
  if (!IsFocused()) return;
  std::string add = Printable(utf8);
  RestartCaret();
  if (add.empty()) return;
  // Typing over a selection replaces it.
  std::string base = allSelected_ ? std::string() : text_;
  SetSelected(false);
  Assign(base + add, true);
}

void InputField::DeleteBackward() {
  if (!IsFocused()) return;
  RestartCaret();
  if (allSelected_) {
    SetSelected(false);
    Assign(std::string(), true);
    return;
  }
  if (text_.empty()) return;
  size_t n = text_.size() - 1;
  while (n > 0 && IsContinuation(text_[n])) --n;
  Assign(text_.substr(0, n), true);
}

bool InputField::CaretVisible() const {
  if (!IsFocused()) return false;
  if (caretBlinkRate <= 0) return true;
  const double period = 1.0 / caretBlinkRate;
  const double since = Time::RealtimeSinceStartup() - caretStart_;
  return std::fmod(since, period) < period * 0.5;
}

void InputField::RestartCaret() { caretStart_ = Time::RealtimeSinceStartup(); }

void InputField::OnPointerClick(const PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  ActivateInputField();
}

void InputField::OnEnable() {
  // Fields read from a scene file bypass SetText: apply the limit and show the text.
  Assign(text_, false);
  SetSelected(false);
}

void InputField::OnDisable() {
  // A field that goes away mid-edit still hands over what was typed.
  DeactivateInputField();
}

void InputField::Refresh() {
  if (engine::Text* shown = textComponent.Get()) shown->SetText(text_);
  if (engine::Text* hint = placeholder.Get()) hint->SetEnabled(text_.empty());
}

}  // namespace engine
