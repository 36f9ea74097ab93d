/*
 * Picks the current Unix time from one of three sources: a pinned base if there is one, the wall
 * clock in windowed runs, or a base taken on the first headless reading. A base pairs a Unix
 * second with an engine time, so readings advance with the engine's clock.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace engine::Clock {
namespace {

struct Base {
  int64_t unix;
  double realtime;  // RealtimeSinceStartup() when the base was taken
};
std::optional<Base> g_pinned;
std::optional<Base> g_startup;

int64_t WallNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t FromBase(const Base& b) {
  // Pinned at 1000 when the engine clock read 2.5, a reading at 4.4 gives 1000 + floor(1.9) =
  // 1001.
  return b.unix + static_cast<int64_t>(std::floor(Time::RealtimeSinceStartup() - b.realtime));
}

}  // namespace

int64_t UnixSeconds() {
  if (g_pinned) return FromBase(*g_pinned);
  if (!Application::IsHeadless()) return WallNow();
  if (!g_startup) g_startup = Base{WallNow(), Time::RealtimeSinceStartup()};
  return FromBase(*g_startup);
}

int LocalDayOfMonth() {
  const std::time_t t = static_cast<std::time_t>(UnixSeconds());
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_mday;
}

void Pin(int64_t unixSeconds) { g_pinned = Base{unixSeconds, Time::RealtimeSinceStartup()}; }
void ClearPinned() { g_pinned.reset(); }

}  // namespace engine::Clock
