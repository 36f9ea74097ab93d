#include "game/services/Timestamp.h"

#include <atomic>
#include <limits>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace ZenobySDK {

int32_t GetCurrentTimestamp() {
  const int64_t now = engine::Clock::UnixSeconds();
  if (now > std::numeric_limits<int32_t>::max()) {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
      engine::Log::Warning("GetCurrentTimestamp: the clock is past what 32-bit timestamps hold; using 2147483647");
    return std::numeric_limits<int32_t>::max();
  }
  // Before 1901 only a broken clock; hold it at the other end the same way.
  if (now < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(now);
}

}  // namespace ZenobySDK
