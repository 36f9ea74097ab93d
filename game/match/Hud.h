#pragma once
// The data side of a fighter's heads-up display: the health bar, the gloves, the
// pointer over the player's fighter and the name label. Drawing reads these.
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/EventManager.h"

class CharacterBase;
namespace engine {
class Camera;
}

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
    f("shadow", &PlayerName::shadow);
  }
  engine::Ref<engine::Text> label;
  // A dark copy of the name just behind it, so a white name reads on a pale floor.
  engine::Ref<engine::Text> shadow;
  const std::string& Shown() const { return shown_; }
  void Show(const std::string& name);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
  std::string shown_;
};

// Keeps a new fighter out of sight until its ragdoll has taken up the animated pose: the
// limbs are built in the skeleton's rest pose (arms straight out) and take a few frames
// to swing into the fight stance, which nobody should see. The fighter shows once every
// limb is near its bone, or after kMaxHiddenFrames whatever happens, so no fighter is
// ever left invisible. The renderer's colours and the overlay ask it; accessories drawn
// as shapes are switched off meanwhile. HudView puts one on every fighter.
class FighterReveal : public engine::Component {
  KA_COMPONENT(FighterReveal)

 public:
  // The hands come last, easing in over half a second; near enough reads as the stance.
  static constexpr float kPosedDistance = 0.25f;
  static constexpr int kMaxHiddenFrames = 60;
  bool Shown() const { return shown_; }
  // Whether the fighter on `object` may be drawn (true for anything without a reveal).
  static bool ShownOn(const engine::GameObject& object);
  void LateUpdate() override;

 private:
  bool Posed() const;
  void SetShapesEnabled(bool on);
  bool shown_ = false;
  bool shapesHidden_ = false;
  int frames_ = 0;
};

// Puts a fighter's overlay on the screen. The fighter's Hud object is a canvas of its
// own; every frame this places the panel (health bar, name, pointer) over the head of
// the fighter's ragdoll as the main camera sees it, or, while the fighter is outside
// the view, shows the indicator at the screen edge: an arrow in the fighter's glove
// colour pointing towards it.
//
// The panel's foot sits `labelGap` above the highest point of the fighter's body on the
// screen (and no lower than `heightAboveHead` over the head), so it never covers its
// own fighter however the camera looks at it. Panels of fighters close together are
// stacked: each rises above every lower panel it would overlap.
// Display copies (their fighter component disabled) show neither. Once the match has
// ended the overlay fades out over kFadeSeconds of real time (the finish may be in
// slow motion), then hides.
class HudView : public engine::Component {
  KA_COMPONENT(HudView)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("panel", &HudView::panel);
    f("indicator", &HudView::indicator);
    f("heightAboveHead", &HudView::heightAboveHead);
    f("edgeMargin", &HudView::edgeMargin);
    f("labelGap", &HudView::labelGap);
  }
  static constexpr float kFadeSeconds = 0.4f;

  engine::Ref<engine::RectTransform> panel;
  engine::Ref<engine::RectTransform> indicator;
  // World units above the head's centre: the lowest the panel's foot goes.
  float heightAboveHead = 0.3f;
  // Canvas units between the indicator and the screen edge.
  float edgeMargin = 70.0f;
  // Canvas units between the top of the fighter's body and the panel, and between
  // stacked panels.
  float labelGap = 10.0f;

  // Where the indicator goes for a point at `screen` (pixels; z < 0 behind the camera)
  // on a screen of `size` pixels: on the border of the screen shrunk by `margin`, along
  // the line from the centre. Nothing when the point is on the screen.
  static std::optional<engine::Vector2> EdgePoint(engine::Vector3 screen, engine::Vector2 size, float margin);

  // A panel on the screen, in pixels, y up.
  struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  // Moves boxes up (never down, never sideways) until none overlaps another, `gap`
  // apart: the lowest keeps its place, each higher one rises above every lower box in
  // its way. Ties keep their order, so the result does not depend on who asks first.
  static void StackBoxes(std::vector<Box>& boxes, float gap);

  // How far the overlay has faded: 1 shown, 0 gone.
  float Fade() const { return fade_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  // The fighter's highest point on the screen, in pixels (x of the head, y of the top).
  engine::Vector3 BodyTop(const CharacterBase& fighter, const engine::Camera& camera) const;
  // Works out this frame's panel boxes for every overlay on screen, stacked.
  static void LayOutAll();
  void Show(engine::GameObject* object, bool on);
  // The overlay's own scale, and a screen point (pixels) in its canvas units.
  float OverlayScale() const;
  engine::Vector2 ToCanvas(engine::Vector2 screen, float scale) const;

  engine::Ref<CharacterBase> fighter_;
  engine::Ref<Glove> glove_;
  engine::Ref<engine::Image> indicatorImage_;
  engine::Ref<PlayerName> name_;
  engine::Ref<engine::CanvasGroup> group_;
  engine::Ref<FighterReveal> reveal_;
  float fade_ = 1.0f;
  // This frame's layout: whether the panel is on the screen and where its foot goes.
  bool onScreen_ = false;
  engine::Vector2 foot_;
  engine::Vector3 screen_;
  bool placedThisFrame_ = false;
};
