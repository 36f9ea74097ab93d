#pragma once
// The engine's one seedable generator (xoshiro256**): the same seed gives the same
// draws on every run of the same build.
#include <cstdint>

namespace engine::Random {

void InitState(uint64_t seed);
// Integer range: min included, max excluded (max <= min returns min).
int Range(int min, int max);
// Float range: both ends included.
float Range(float min, float max);
// Uniform in [0, 1], both ends included.
float Value();
uint64_t NextBits();

// The generator's whole state, so that a replay draws from where the recorded run did.
struct State {
  uint64_t s[4];
};
State GetState();
void SetState(const State& state);

}  // namespace engine::Random
