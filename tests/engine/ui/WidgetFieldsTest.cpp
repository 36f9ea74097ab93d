// The widgets read from a template file, through the engine's component list.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The runtime registers the engine components, these widgets among them.
using WidgetFieldsTest = test::RuntimeTest;

// One template holds three widgets, so component references can be wired by path between objects.
// The paths start at the panel's children: the field on "Name" finds its label as "Name/Text", not
// as "Text".
TEST_F(WidgetFieldsTest, WidgetsReadTheirFieldsFromATemplate) {
  LogCapture log;
  auto root = Json::Parse(R"({
    "name": "Panel",
    "components": [ { "type": "Canvas" } ],
    "children": [
      { "name": "Name",
        "components": [
          { "type": "RectTransform" },
          { "type": "InputField", "fields": {
              "characterLimit": 3, "text": "Kimberly", "interactable": false,
              "textComponent": "Name/Text", "placeholder": "Name/Hint", "caretBlinkRate": 2 } } ],
        "children": [
          { "name": "Text", "components": [ { "type": "Text" } ] },
          { "name": "Hint", "components": [ { "type": "Text", "fields": { "text": "Your name" } } ] } ] },
      { "name": "Volume",
        "components": [ { "type": "Slider", "fields": {
            "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 7.4, "interactable": false } } ] },
      { "name": "List",
        "components": [
          { "type": "RectTransform" },
          { "type": "ScrollRect", "fields": {
              "content": "List/Content", "viewport": "List", "horizontal": false, "inertia": false,
              "decelerationRate": 0.5 } } ],
        "children": [ { "name": "Content", "components": [ { "type": "RectTransform" } ] } ] } ]
  })");
  ASSERT_TRUE(root.has_value());
  Prefab prefab{"widgets", *root};
  GameObject* panel = Instantiate(&prefab);
  ASSERT_NE(panel, nullptr);
  // The capture was opened before parsing, so whatever the parse or the instantiation logs fails
  // the test and is shown with its text.
  for (const auto& e : log.Entries()) ADD_FAILURE() << e.text;

  auto* field = panel->transform().Find("Name")->gameObject().GetComponent<InputField>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->characterLimit, 3);
  // The limit of 3 cuts "Kimberly" to its first three characters, although the text came from the
  // file and was not typed.
  EXPECT_EQ(field->Text(), "Kim");
  EXPECT_FALSE(field->Interactable());
  EXPECT_FLOAT_EQ(field->caretBlinkRate, 2);
  ASSERT_NE(field->textComponent.Get(), nullptr);
  // The label object has no text of its own in the template, so "Kim" can only have come through
  // the wired reference, already cut.
  EXPECT_EQ(field->textComponent->GetText(), "Kim");
  ASSERT_NE(field->placeholder.Get(), nullptr);
  // The hint is switched off as a component because the field has text; with an empty field it
  // would have to show.
  EXPECT_FALSE(field->placeholder->Enabled());

  auto* slider = panel->transform().Find("Volume")->gameObject().GetComponent<Slider>();
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->MaxValue(), 10);
  // With wholeNumbers set, 7.4 becomes 7, which lies inside 0 to 10 and so needs no clamping.
  EXPECT_FLOAT_EQ(slider->Value(), 7);
  EXPECT_FALSE(slider->Interactable());

  GameObject& list = panel->transform().Find("List")->gameObject();
  auto* scroll = list.GetComponent<ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->content.Get(), list.transform().Find("Content")->gameObject().GetComponent<RectTransform>());
  // The viewport path names the very object that carries the ScrollRect, and the reference
  // resolves to its RectTransform.
  EXPECT_EQ(scroll->viewport.Get(), list.GetComponent<RectTransform>());
  EXPECT_FALSE(scroll->horizontal);
  // The template doesn't mention vertical, so this checks that a field left out keeps its default
  // while its neighbours are set.
  EXPECT_TRUE(scroll->vertical);
  EXPECT_FALSE(scroll->inertia);
  EXPECT_FLOAT_EQ(scroll->decelerationRate, 0.5f);
}

}  // namespace
