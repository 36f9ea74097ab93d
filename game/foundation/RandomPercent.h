#pragma once
// A weighted choice of an index.
#include <vector>

namespace tolvark {

class RandomPercent {
 public:
  // Index i comes out in proportion to weights[i]; weights of 0 or less never do.
  // At least one weight must be positive.
  explicit RandomPercent(const std::vector<int>& weights);

  // An index into the weights; -1 when no weight was positive.
  int RandomValue() const;

  // Each index repeated as many times as its weight.
  std::vector<int> data;
};

}  // namespace tolvark
