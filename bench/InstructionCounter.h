#pragma once
// Instructions retired by this thread, from the CPU's own counter (perf_event_open).
// Time on a shared machine swings with its load; instruction counts do not, so the
// benchmarks report both. Where the kernel or the machine offers no counter (many
// virtual machines), Available() is false and the figures read as zero; running the
// benchmark under callgrind (bench/callgrind-ratios.sh) gives them instead.
#include <cstdint>

namespace bench {

class InstructionCounter {
 public:
  InstructionCounter();
  ~InstructionCounter();
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;

  bool Available() const { return fd_ >= 0; }
  // Instructions since the counter was opened; 0 when unavailable.
  uint64_t Read() const;

 private:
  int fd_ = -1;
};

// CPU time of this thread, in seconds: what the other processes on the machine take
// does not count against us.
double ThreadCpuSeconds();

}  // namespace bench
