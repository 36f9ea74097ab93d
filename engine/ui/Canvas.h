#pragma once
// The root of a UI tree and the groups that fade or lock parts of it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Lays its UI out on a portrait reference resolution and scales it to the screen.
// The scale blends between fitting the width (match 0) and fitting the height
// (match 1), in log space so that halving and doubling weigh the same.
class Canvas final : public Component {
  KA_COMPONENT(Canvas)

 public:
  static constexpr Vector2 kReferenceResolution{1080, 1920};

  Vector2 ReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vector2 v) { referenceResolution_ = v; }
  float MatchWidthOrHeight() const { return matchWidthOrHeight_; }
  void SetMatchWidthOrHeight(float v) { matchWidthOrHeight_ = Mathf::Clamp01(v); }
  // Draw order among canvases; higher draws later (on top).
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int v) { sortingOrder_ = v; }

  // Strips along the top and bottom of the screen that the platform keeps for itself
  // (a banner advert), in screen pixels. Canvases lay out in the screen between them,
  // scaled down where needed so that the whole reference resolution still fits; the
  // platform's own overlays ignore them. A new engine starts with none.
  static void SetScreenInsets(float topPixels, float bottomPixels);
  static float TopInset();
  static float BottomInset();
  bool IgnoresScreenInsets() const { return ignoreInsets_; }
  void SetIgnoresScreenInsets(bool v) { ignoreInsets_ = v; }
  // Where this canvas's area starts above the screen's bottom edge, in pixels.
  float BottomOffset() const;

  // Screen pixels per canvas unit.
  float ScaleFactor() const;
  // The canvas's area (the screen between the insets) in canvas units.
  Vector2 Size() const;
  // No canvas above this one.
  bool IsRootCanvas() const;

 private:
  Vector2 referenceResolution_ = kReferenceResolution;
  float matchWidthOrHeight_ = 0;
  int sortingOrder_ = 0;
  bool ignoreInsets_ = false;
};

// Alpha and input switches for an object and everything below it. Groups multiply
// down the hierarchy; a group that ignores parent groups starts the chain afresh.
// A disabled group has no effect.
class CanvasGroup final : public Component {
  KA_COMPONENT(CanvasGroup)

 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float v) { alpha_ = Mathf::Clamp01(v); }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

  // This group's alpha times those of the groups above it.
  float EffectiveAlpha() const { return AlphaOf(gameObject()); }

  // What the groups on `object` and above it allow.
  static float AlphaOf(const GameObject& object);
  static bool InteractableOf(const GameObject& object);
  static bool BlocksRaycastsOf(const GameObject& object);

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace engine
