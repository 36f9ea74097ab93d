#pragma once
// A marker for objects that screenshot tooling looks for; it does nothing by itself.
#include "engine/core/Component.h"

class AutoScreenshot : public engine::Component {
  KA_COMPONENT(AutoScreenshot)
};
