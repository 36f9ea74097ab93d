#pragma once
// The main-thread queue: any thread may post; the engine runs every posted call once,
// in posting order, at the start of the next frame on the main thread.
#include <functional>

namespace engine::MainThread {

void Post(std::function<void()> call);
// Runs what is queued now; calls posted meanwhile wait for the next drain.
void Drain();
size_t Pending();

}  // namespace engine::MainThread
