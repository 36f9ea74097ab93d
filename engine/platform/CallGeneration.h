#pragma once
// Completions a local service queues for the main thread are dropped when the service
// is reset before they come round: each service keeps one generation, its Reset bumps
// it, and a call posted under an older one does nothing.
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/MainThread.h"

namespace engine::platform_detail {

class CallGeneration {
 public:
  uint64_t Current() const { return generation_; }
  void Bump() { ++generation_; }
  // Runs `call` at the next drain unless the generation has moved on. Only for objects
  // that live as long as the process (a service's static state).
  void Post(std::function<void()> call) {
    MainThread::Post([this, generation = generation_, call = std::move(call)] {
      if (generation_ == generation) call();
    });
  }

 private:
  uint64_t generation_ = 0;
};

}  // namespace engine::platform_detail
