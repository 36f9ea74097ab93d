#pragma once
// The calendar clock that services and daily rules read. Windowed runs read the wall
// clock; headless runs and tests read the wall time at start-up plus the fixed clock's
// real seconds, so pacing rules measured in Unix seconds advance with the frames and
// a test can pin the date.
#include <cstdint>

namespace engine::Clock {

// Whole seconds since 1970-01-01 00:00 UTC, as 64 bits (never wraps).
int64_t UnixSeconds();
// Day of the month (1..31) of UnixSeconds() in the local time zone.
int LocalDayOfMonth();

// Tests: from now on UnixSeconds() reads `unixSeconds` plus the real seconds the
// engine's clock has run since this call. ClearPinned() returns to the default.
void Pin(int64_t unixSeconds);
void ClearPinned();

}  // namespace engine::Clock
