#pragma once
// The data side of a fighter's heads-up display: the health bar, the gloves, the
// pointer over the player's fighter and the name label. Drawing reads these.
#include <any>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/EventManager.h"

class CharacterBase;

class HealthBar : public engine::Component {
  KA_COMPONENT(HealthBar)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("fill", &HealthBar::fill);
  }
  // 0 (dead) to 1 (full).
  float Value() const { return value_; }
  void SetValue(float v) { value_ = v; }
  // Shows the current value on the bar's fill image, when it has one, coloured by it:
  // the fill's own colour down to kWarnAt, through yellow at kDangerAt to red at 0.
  void Refresh();
  static constexpr float kWarnAt = 0.6f;
  static constexpr float kDangerAt = 0.3f;
  static constexpr engine::Color kYellow{0.98f, 0.82f, 0.18f, 1};
  static constexpr engine::Color kRed{0.92f, 0.18f, 0.14f, 1};
  // The colour of the fill at `value` when the full bar is `full`.
  static engine::Color ColorAt(float value, engine::Color full);
  int RefreshCount() const { return refreshes_; }
  void Hide() { gameObject().SetActive(false); }

  engine::Ref<engine::Image> fill;

 private:
  float value_ = 1.0f;
  int refreshes_ = 0;
  std::optional<engine::Color> full_;  // the fill's colour in the template
};

class Glove : public engine::Component {
  KA_COMPONENT(Glove)

 public:
  enum class Color { Blue = 0, Red = 1 };
  static constexpr engine::Color kBlue{0.16f, 0.42f, 0.95f, 1};
  static constexpr engine::Color kRed{0.90f, 0.16f, 0.14f, 1};

  template <class F>
  static void DeclareFields(F& f) {
    f("color", &Glove::color);
  }
  void SetColor(Color c) { color = c; }
  Color GetColor() const { return color; }
  // What the renderer paints the glove with.
  engine::Color Tint() const { return color == Color::Blue ? kBlue : kRed; }

  Color color = Color::Red;
};

// The marker floating over the player's fighter.
class Pointer : public engine::Component {
  KA_COMPONENT(Pointer)
};

// The name over a fighter: the profile's name for the player, a generated one for
// opponents, chosen when the match starts.
class PlayerName : public engine::Component {
  KA_COMPONENT(PlayerName)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("label", &PlayerName::label);
  }
  engine::Ref<engine::Text> label;
  const std::string& Shown() const { return shown_; }
  void Show(const std::string& name);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
  std::string shown_;
};

// Puts a fighter's overlay on the screen. The fighter's Hud object is a canvas of its
// own; every frame this places the panel (health bar, name, pointer) over the head of
// the fighter's ragdoll as the main camera sees it, or, while the fighter is outside
// the view, shows the indicator at the screen edge: an arrow in the fighter's glove
// colour pointing towards it.
// Display copies (their fighter component disabled) show neither, and nobody does once
// the match has ended.
class HudView : public engine::Component {
  KA_COMPONENT(HudView)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("panel", &HudView::panel);
    f("indicator", &HudView::indicator);
    f("heightAboveHead", &HudView::heightAboveHead);
    f("edgeMargin", &HudView::edgeMargin);
  }

  engine::Ref<engine::RectTransform> panel;
  engine::Ref<engine::RectTransform> indicator;
  // World units above the head's centre.
  float heightAboveHead = 1.0f;
  // Canvas units between the indicator and the screen edge.
  float edgeMargin = 70.0f;

  // Where the indicator goes for a point at `screen` (pixels; z < 0 behind the camera)
  // on a screen of `size` pixels: on the border of the screen shrunk by `margin`, along
  // the line from the centre. Nothing when the point is on the screen.
  static std::optional<engine::Vector2> EdgePoint(engine::Vector3 screen, engine::Vector2 size, float margin);

  void LateUpdate() override;

 private:
  // Over the head of the fighter's ragdoll, or at this object without one.
  engine::Vector3 Anchor(const CharacterBase& fighter) const;
};
