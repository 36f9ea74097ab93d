// The text input: focus by click, typing through the input module, the byte limit, the
// ways an edit ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "tests/engine/ui/UiBoard.h"

using namespace engine;
using namespace engine::test;

namespace {

// Centres on the screen, far enough apart that a tap on one can't land on another. kField lies on
// the panel just left of its label; kEmpty has nothing under it.
constexpr Vector2 kField{540, 1200};
constexpr Vector2 kOther{540, 600};
constexpr Vector2 kEmpty{100, 100};

// Builds one input field with a label and a placeholder, and records what its two events report,
// in order, for the tests to compare.
class InputFieldTest : public UiBoardTest {
 protected:
  void SetUp() override {
    UiBoardTest::SetUp();
    canvas_ = NewCanvas();
    GameObject* go = Panel("name", canvas_, kField, {600, 100});
    field_ = go->AddComponent<InputField>();
    // Texts are graphics too: a tap on the label (the right half) is a tap on the field.
    GameObject* label = GameObject::Create("Text", &go->transform());
    Place(label, {450, 50}, {280, 90});
    field_->textComponent = label->AddComponent<Text>();
    GameObject* hint = GameObject::Create("Placeholder", &go->transform());
    Place(hint, {450, 50}, {280, 90});
    field_->placeholder = hint->AddComponent<Text>();
    field_->OnValueChanged().AddListener([this](const std::string& v) { changed_.push_back(v); });
    field_->OnEndEdit().AddListener([this](const std::string& v) { ended_.push_back(v); });
    RunFrames(1);
  }
  void Type(const std::string& utf8) {
    // Queued text reaches the field when the next frame runs, so the frame belongs to the helper
    // and the result can be checked as soon as it returns.
    In().QueueText(utf8);
    RunFrames(1);
  }
  void Key(TextEditKey key) {
    In().QueueTextKey(key);
    RunFrames(1);
  }

  GameObject* canvas_ = nullptr;
  InputField* field_ = nullptr;
  std::vector<std::string> changed_;
  std::vector<std::string> ended_;
};

// Carries no data. Together with a string it forms the two kinds of edit, so a row can mix typing
// and deleting in order.
struct Backspace {};
using Edit = std::variant<std::string, Backspace>;

struct TypingCase {
  const char* name;
  // In bytes, not letters; 0 means no limit.
  int limit;
  std::vector<Edit> edits;
  std::string text;
};

TEST_F(InputFieldTest, TypingKeepsTheByteLimitWithoutSplittingCharacters) {
  // A letter goes in whole or not at all: with a limit of 3, "Zo" leaves one byte and the two-byte
  // letter is dropped. Trailing spaces go only when the text was cut: "Bob the  Great" at 8 bytes
  // is "Bob the " and becomes "Bob the", while "ab " within 4 stays and can be typed on to "ab c".
  const std::vector<TypingCase> cases = {
      {"plain typing", 0, {std::string("Kim"), std::string(" Lee")}, "Kim Lee"},
      {"the limit keeps the first bytes", 5, {std::string("Kimberly")}, "Kimbe"},
      {"typing at the limit adds nothing", 3, {std::string("abc"), std::string("d")}, "abc"},
      {"room made by deleting is used again", 3, {std::string("abc"), Backspace{}, std::string("de")}, "abd"},
      {"a two-byte letter that fits", 4, {std::string("Zo\xC3\xAB")}, "Zo\xC3\xAB"},
      {"a two-byte letter one byte short of room", 3, {std::string("Zo\xC3\xAB")}, "Zo"},
      {"three-byte letters at the limit", 5, {std::string("\xE6\x97\xA5\xE6\x9C\xAC")}, "\xE6\x97\xA5"},
      {"backspace takes a whole letter", 0, {std::string("Zo\xC3\xAB"), Backspace{}}, "Zo"},
      {"backspace on an empty field", 0, {Backspace{}, std::string("a")}, "a"},
      {"control characters are dropped", 0, {std::string("a\tb\nc\x7F")}, "abc"},
      {"a cut that ends in spaces loses them", 8, {std::string("Bob the  Great")}, "Bob the"},
      {"typing past the limit after a space", 4, {std::string("ab "), std::string("cd")}, "ab c"},
      {"a space typed within the limit stays", 4, {std::string("ab ")}, "ab "},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    field_->SetText("");
    field_->characterLimit = c.limit;
    changed_.clear();
    Tap(kField);
    ASSERT_TRUE(field_->IsFocused());
    for (const Edit& e : c.edits) {
      if (const std::string* s = std::get_if<std::string>(&e)) {
        Type(*s);
      } else {
        Key(TextEditKey::Backspace);
      }
    }
    EXPECT_EQ(field_->Text(), c.text);
    EXPECT_EQ(field_->textComponent->GetText(), c.text);
    if (!c.text.empty()) {
      // back() on an empty vector is undefined, so this has to stop the test before the next line.
      ASSERT_FALSE(changed_.empty());
      EXPECT_EQ(changed_.back(), c.text);
    }
    EXPECT_TRUE(ended_.empty());
    field_->DeactivateInputField();
    // Cleared after the deactivation, so that whatever it reports isn't held against the next row.
    ended_.clear();
  }
}

struct EndCase {
  const char* name;
  std::function<void()> act;
  // False for the rows that press inside the field, where the edit must go on.
  bool ends;
};

TEST_F(InputFieldTest, AnEditEndsOnceByKeyOrByPressingElsewhere) {
  Panel("other", canvas_, kOther, {600, 100})->AddComponent<InputField>();
  int clicks = 0;
  const Vector2 button{540, 300};
  Panel("button", canvas_, button, {300, 100})->AddComponent<Button>()->OnClick().AddListener([&] { ++clicks; });
  const std::vector<EndCase> cases = {
      {"Enter", [this] { Key(TextEditKey::Submit); }, true},
      {"Escape, keeping the text", [this] { Key(TextEditKey::Cancel); }, true},
      {"a tap on empty screen", [this] { Tap(kEmpty); }, true},
      {"a press on a button, before its click", [&] { Down(button); }, true},
      {"a tap on another field", [this] { Tap(kOther); }, true},
      {"the field's object going inactive",
       [this] {
         // Switched on again within the same step, so the checks below and the later rows can use
         // the field. It must not get its focus back by that.
         field_->gameObject().SetActive(false);
         RunFrames(1);
         field_->gameObject().SetActive(true);
       },
       true},
      {"a tap on the field again", [this] { Tap(kField); }, false},
      {"a tap on the field's own text", [this] { Tap(kField + Vector2{200, 0}); }, false},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Up(button);  // lifts the press of the button case
    field_->SetText("");
    // The focused field may be the other one, after the row that taps it, so it is looked up and
    // not assumed to be field_.
    if (InputField* f = InputField::Focused()) f->DeactivateInputField();
    // Has to follow the deactivation, which can itself end an edit left open by the row before.
    ended_.clear();
    Tap(kField);
    ASSERT_TRUE(field_->IsFocused());
    In().QueueText("ab");
    RunFrames(1);
    c.act();
    if (!c.ends) {
      EXPECT_TRUE(field_->IsFocused());
      EXPECT_TRUE(ended_.empty());
      continue;
    }
    EXPECT_FALSE(field_->IsFocused());
    // Also holds for Escape: cancelling keeps the typed text and reports it like any other end.
    EXPECT_EQ(ended_, (std::vector<std::string>{"ab"}));
    // Nothing more ends it again, and typing goes nowhere.
    Key(TextEditKey::Submit);
    Tap(kEmpty);
    In().QueueText("c");
    RunFrames(1);
    EXPECT_EQ(ended_, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(field_->Text(), "ab");
  }
  // Up(button) runs for every row, but only one has a press before it, so exactly one click is
  // due.
  EXPECT_EQ(clicks, 1);  // the button's press still became its click
}

TEST_F(InputFieldTest, OnlyAnInteractableFieldTakesTheFocus) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool focused;
  };
  CanvasGroup* group = canvas_->AddComponent<CanvasGroup>();
  const std::vector<Case> cases = {
      {"interactable", [] {}, true},
      {"its own flag off", [&] { field_->SetInteractable(false); }, false},
      {"a canvas group above not interactable", [&] { group->SetInteractable(false); }, false},
      {"component switched off", [&] { field_->SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row leaves its switch off, so all three are turned on again before the next one is
    // arranged.
    field_->SetInteractable(true);
    field_->SetEnabled(true);
    group->SetInteractable(true);
    c.arrange();
    Tap(kField);
    EXPECT_EQ(field_->IsFocused(), c.focused);
    // The input module's text mode is checked a frame after the focus changes, both here and after
    // the deactivation below.
    RunFrames(1);
    EXPECT_EQ(In().TextInputActive(), c.focused);
    Type("x");
    EXPECT_EQ(field_->Text(), c.focused ? "x" : "");
    field_->DeactivateInputField();
    field_->SetText("");
    RunFrames(1);
    EXPECT_FALSE(In().TextInputActive());
  }
}

TEST_F(InputFieldTest, ShowsTheTextOrThePlaceholderAndSetTextTellsNoOne) {
  EXPECT_TRUE(field_->placeholder->Enabled());
  field_->characterLimit = 4;
  field_->SetText("Zoe Kim");
  // Four bytes are "Zoe " and the space left by the cut goes, so the result is shorter than the
  // limit.
  EXPECT_EQ(field_->Text(), "Zoe") << "cut at the limit, without the space the cut left";
  EXPECT_EQ(field_->textComponent->GetText(), "Zoe");
  EXPECT_FALSE(field_->placeholder->Enabled());
  EXPECT_TRUE(changed_.empty());
  EXPECT_TRUE(ended_.empty());

  // EndEdit is the player finishing with a text: kept, cut, heard once by each event.
  field_->EndEdit("Anna-Lena");
  // Nine bytes cut to four. Both events carry the cut text, not what was passed in.
  EXPECT_EQ(field_->Text(), "Anna");
  EXPECT_EQ(changed_, (std::vector<std::string>{"Anna"}));
  EXPECT_EQ(ended_, (std::vector<std::string>{"Anna"}));

  field_->SetText("");
  EXPECT_TRUE(field_->placeholder->Enabled());
  EXPECT_EQ(field_->textComponent->GetText(), "");

  // Without a Text to show it in, the field still keeps its text.
  Object::Destroy(&field_->textComponent->gameObject());
  // Destroy takes effect at the end of a frame; without this one the label would still be there
  // and SetText would show its text in it.
  RunFrames(1);
  field_->SetText("Lee");
  EXPECT_EQ(field_->Text(), "Lee");
}

TEST_F(InputFieldTest, TheCaretBlinksOnRealTimeAndShowsWhileTyping) {
  EXPECT_FALSE(field_->CaretVisible());
  Tap(kField);
  EXPECT_TRUE(field_->CaretVisible());
  // 0.85 blinks a second: on for the first 0.588 s of each 1.176 s.
  RunFrames(30);  // 0.5 s
  // 0.5 s is inside the lit 0.588 s; at 42 frames, 0.7 s, the caret is in the dark half.
  EXPECT_TRUE(field_->CaretVisible());
  RunFrames(12);  // 0.7 s
  EXPECT_FALSE(field_->CaretVisible());
  // Typing starts the blink over, so the 42 and 30 frames below count from here: 0.7 s is dark
  // again, and 1.2 s is past the full 1.176 s.
  Type("a");
  EXPECT_TRUE(field_->CaretVisible());
  RunFrames(42);
  EXPECT_FALSE(field_->CaretVisible());
  RunFrames(30);  // 1.2 s after the typing: the next blink
  EXPECT_TRUE(field_->CaretVisible());
  field_->DeactivateInputField();
  EXPECT_FALSE(field_->CaretVisible());
}

}  // namespace

namespace {

TEST_F(InputFieldTest, ASelectAllFieldIsTypedOverNotOnto) {
  field_->selectAllOnFocus = true;
  // Kept to compare with: the selection is shown by another text colour, which must go back to
  // this one when the selection ends.
  const Color own = field_->textComponent->Color();
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the first letter replaces the whole text", [this] { Type("K"); }, "K"},
      {"and the next ones add to it", [this] { Type("K"); Type("im"); }, "Kim"},
      {"the first delete clears it", [this] { Key(TextEditKey::Backspace); }, ""},
      {"ending the edit keeps it", [this] { Key(TextEditKey::Submit); }, "Player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_->SetText("Player");
    // The text is set before the tap, since the selection is made on gaining focus and needs
    // something to select.
    Tap(kField);
    ASSERT_TRUE(field_->IsFocused());
    EXPECT_TRUE(field_->AllSelected());
    EXPECT_NE(field_->textComponent->Color(), own) << "the selection shows";
    c.edit();
    EXPECT_EQ(field_->Text(), c.text);
    EXPECT_FALSE(field_->AllSelected());
    EXPECT_EQ(field_->textComponent->Color(), own);
    // Rows other than the Submit one leave the field focused. It must lose the focus, or the next
    // tap would not gain it anew and select.
    field_->DeactivateInputField();
  }
  // An empty field has nothing to select; a field without the option selects nothing.
  field_->SetText("");
  Tap(kField);
  EXPECT_FALSE(field_->AllSelected());
  field_->DeactivateInputField();
  field_->selectAllOnFocus = false;
  field_->SetText("Player");
  Tap(kField);
  EXPECT_FALSE(field_->AllSelected());
  // Without the selection, typing goes on at the end of the existing text.
  Type("s");
  EXPECT_EQ(field_->Text(), "Players");
}

}  // namespace
