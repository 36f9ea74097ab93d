#pragma once
// What a lost match still shows: that the match counted (the daily missions hear of
// every match played, won or lost), how far the two unlock bars stand, read only (a
// loss moves neither), and, when the way on is the next match, "PLAY AGAIN" on the
// continue button. It sits on the lose group, so it runs only when that is shown.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

class LoseSummary : public engine::Component {
  KA_COMPONENT(LoseSummary)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("outfitFill", &LoseSummary::outfitFill);
    f("outfitText", &LoseSummary::outfitText);
    f("arenaFill", &LoseSummary::arenaFill);
    f("arenaText", &LoseSummary::arenaText);
    f("continueLabel", &LoseSummary::continueLabel);
  }
  static constexpr const char* kPlayAgain = "PLAY AGAIN";

  engine::Ref<engine::Image> outfitFill;
  engine::Ref<engine::Text> outfitText;
  engine::Ref<engine::Image> arenaFill;
  engine::Ref<engine::Text> arenaText;
  engine::Ref<engine::Text> continueLabel;

  void OnEnable() override;
};
