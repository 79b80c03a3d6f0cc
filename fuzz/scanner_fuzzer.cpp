// scanner_fuzzer.cpp -- the scanner against glibc's sscanf in the C locale.
//
// Both split the same text by the same pattern into buffers that start out
// alike and not empty, so a field that one fills and the other leaves, a
// missing or extra NUL, or a different character traps.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "fuzz_text.h"
#include "scan_pattern.h"

namespace {

using namespace dtsconv;

constexpr unsigned char kStale = 0xEE;  // what a field holds before the scan

// The fields of a pattern: one for each '%'.
template <ScanPatternText Pattern>
constexpr std::size_t FieldCount() {
  std::size_t count = 0;
  for (char c : Pattern.text) count += c == '%' ? 1 : 0;
  return count;
}

// One pattern, split by the scanner and by sscanf alike.
template <ScanPatternText Pattern, std::size_t... Field>
void CheckPattern(const char* text, std::index_sequence<Field...>) {
  constexpr std::size_t kCount = sizeof...(Field);
  ScanField ours[kCount];
  char theirs[kCount][5];
  std::memset(ours, kStale, sizeof ours);
  std::memset(theirs, kStale, sizeof theirs);
  ScanPattern<Pattern>(text, ours);
  std::sscanf(text, Pattern.text, theirs[Field]...);
  for (std::size_t i = 0; i < kCount; ++i) {
    FUZZ_CHECK(std::memcmp(ours[i].text, theirs[i], 5) == 0, "field %zu of \"%s\" on \"%s\"", i,
               Pattern.text, text);
  }
}

template <ScanPatternText Pattern>
void CheckPattern(const char* text) {
  CheckPattern<Pattern>(text, std::make_index_sequence<FieldCount<Pattern>()>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");  // the classes the scanner fixes are the C locale's
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char* text = ExactText(data, size);
  CheckPattern<"%4s/%2s/%2s">(text);
  CheckPattern<"%2s:%2s:%2s.%2s">(text);
  std::free(text);
  return 0;
}
