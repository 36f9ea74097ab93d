#pragma once
// The data side of a fighter's heads-up display: the health bar, the gloves, the
// pointer over the player's fighter and the name label. Drawing reads these.
#include <any>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/EventManager.h"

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
  // Shows the current value on the bar's fill image, when it has one.
  void Refresh();
  int RefreshCount() const { return refreshes_; }
  void Hide() { gameObject().SetActive(false); }

  engine::Ref<engine::Image> fill;

 private:
  float value_ = 1.0f;
  int refreshes_ = 0;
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
