// entry_points_fuzzer.cpp -- the three entry points on any text, through a
// host's tidy records: every byte that the host does not set is 0.
//
// Input: the text, then optionally its NUL and one byte that says where the
// text stands before the end of a page (PlacedText).
#include <cstddef>
#include <cstdint>

#include "entry_checks.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DayTable();  // filled once, before the first input is timed
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t zeros[kCallBlockBytes] = {};
  const PlacedText text(data, size);
  CheckAllEntryPoints(text.text(), zeros, zeros, FuzzParameter::Text);
  return 0;
}
