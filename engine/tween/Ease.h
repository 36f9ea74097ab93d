#pragma once
// Easing curves: map a tween's linear progress (0..1) to the share of the way from its
// start value to its end value. Every curve gives exactly 0 at 0 and exactly 1 at 1, so
// a finished tween lands on its end value; Back and Elastic leave 0..1 in between.
namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// Progress `t` is clamped to 0..1 first.
float EaseValue(Ease ease, float t);

}  // namespace engine
