/*
 * Expands the weights into a table of indices, so that an even draw becomes weighted: {2, 0, 1}
 * gives {0, 0, 2}.
 */
#include "game/foundation/RandomPercent.h"

#include "engine/core/Random.h"

namespace tolvark {

RandomPercent::RandomPercent(const std::vector<int>& weights) {
  for (int i = 0; i < static_cast<int>(weights.size()); ++i)
    for (int n = 0; n < weights[i]; ++n) data.push_back(i);
}

int RandomPercent::RandomValue() const {
  if (data.empty()) return -1;
  return data[engine::Random::Range(0, static_cast<int>(data.size()))];
}

}  // namespace tolvark
