#include "game/foundation/TimeScale.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace {

// A handful of owners at most; a flat list beats a map here.
std::vector<std::pair<const void*, float>>& Requests() {
  static std::vector<std::pair<const void*, float>> requests;
  return requests;
}

// A new process (each test) starts with no requests; the clock itself is reset by the engine.
const bool kReset = [] {
  engine::Engine::AddStaticReset([] { Requests().clear(); });
  return true;
}();

void Apply() { engine::Time::SetTimeScale(TimeScale::Current()); }

}  // namespace

namespace TimeScale {

void Request(const void* owner, float scale) {
  scale = std::max(0.0f, scale);
  auto& requests = Requests();
  auto it = std::find_if(requests.begin(), requests.end(), [owner](const auto& r) { return r.first == owner; });
  if (it != requests.end())
    it->second = scale;
  else
    requests.emplace_back(owner, scale);
  Apply();
}

void Release(const void* owner) {
  auto& requests = Requests();
  const auto before = requests.size();
  std::erase_if(requests, [owner](const auto& r) { return r.first == owner; });
  // Releasing nothing must not stomp on a scale someone set outside this rule.
  if (requests.size() != before) Apply();
}

float Current() {
  float scale = 1.0f;
  for (const auto& r : Requests()) scale = std::min(scale, r.second);
  return scale;
}

void ReleaseAll() {
  Requests().clear();
  Apply();
}

}  // namespace TimeScale
