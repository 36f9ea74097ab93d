// libFuzzer's entry point for one target; KA_FUZZ_ENTRY names its function.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string fault = engine::fuzz::KA_FUZZ_ENTRY(data, size);
  if (fault.empty()) return 0;
  std::fprintf(stderr, "fuzz: %s\n", fault.c_str());
  std::abort();
}
