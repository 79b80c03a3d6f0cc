// entry_points_fuzzer.cpp -- the three entry points on any text, through a
// host's tidy records: every byte that the host does not set is 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "entry_checks.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DayTable();  // filled once, before the first input is timed
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t zeros[kCallBlockBytes] = {};
  char* text = ExactText(data, size);
  CheckAllEntryPoints(text, zeros, zeros, FuzzParameter::Text);
  std::free(text);
  return 0;
}
