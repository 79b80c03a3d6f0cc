// decimal_fuzzer.cpp -- the decimal conversion against strtol.
//
// On the whole text wherever strtol reports no overflow (the conversion
// wraps where strtol saturates), and on every prefix of up to four
// characters, the widest field, which never overflows.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "decimal.h"
#include "fuzz_text.h"

namespace {

using namespace dtsconv;

void Compare(const char* text) {
  errno = 0;
  const long expected = std::strtol(text, nullptr, 10);
  const bool overflow = errno == ERANGE || expected < INT32_MIN || expected > INT32_MAX;
  const std::int32_t ours = DecimalToInt(text);
  if (!overflow) {
    FUZZ_CHECK(ours == expected, "\"%s\" gave %d, strtol %ld", text, static_cast<int>(ours),
               expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  char* text = ExactText(data, size);
  Compare(text);
  for (std::size_t length = 1; length <= 4 && length <= std::strlen(text); ++length) {
    char* field = ExactText(data, length);
    Compare(field);
    FUZZ_CHECK(errno != ERANGE, "a field of %zu characters overflowed strtol", length);
    std::free(field);
  }
  std::free(text);
  return 0;
}
