#pragma once
// Counts heap allocations made by this process (the bench replaces operator new), so
// a benchmark can report allocations per iteration of a path that should make none.
#include <cstdint>

namespace bench {
uint64_t Allocations();
}
