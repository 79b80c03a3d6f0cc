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

#include "fuzz_text.h"
#include "scan_pattern.h"

namespace {

using namespace dtsconv;

constexpr unsigned char kStale = 0xEE;  // what a field holds before the scan

template <std::size_t Count>
void CompareFields(const ScanField (&ours)[Count], const char (&theirs)[Count][5],
                   const char* format, const char* text) {
  for (std::size_t i = 0; i < Count; ++i) {
    FUZZ_CHECK(std::memcmp(ours[i].text, theirs[i], 5) == 0, "field %zu of \"%s\" on \"%s\"", i,
               format, text);
  }
}

void CheckDatePattern(const char* text) {
  ScanField ours[3];
  char theirs[3][5];
  std::memset(ours, kStale, sizeof ours);
  std::memset(theirs, kStale, sizeof theirs);
  ScanPattern<"%4s/%2s/%2s">(text, ours);
  std::sscanf(text, "%4s/%2s/%2s", theirs[0], theirs[1], theirs[2]);
  CompareFields(ours, theirs, "%4s/%2s/%2s", text);
}

void CheckTimePattern(const char* text) {
  ScanField ours[4];
  char theirs[4][5];
  std::memset(ours, kStale, sizeof ours);
  std::memset(theirs, kStale, sizeof theirs);
  ScanPattern<"%2s:%2s:%2s.%2s">(text, ours);
  std::sscanf(text, "%2s:%2s:%2s.%2s", theirs[0], theirs[1], theirs[2], theirs[3]);
  CompareFields(ours, theirs, "%2s:%2s:%2s.%2s", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");  // the classes the scanner fixes are the C locale's
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char* text = ExactText(data, size);
  CheckDatePattern(text);
  CheckTimePattern(text);
  std::free(text);
  return 0;
}
