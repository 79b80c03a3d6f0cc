// day_number_fuzzer.cpp -- DateToDayNumber on any 16-bit arguments against
// the day counter.
//
// Input: year (signed), month and day (unsigned), 16 bits each, little-endian;
// a short input leaves the missing bytes 0. Beside the date itself, every
// month from 0 to 13 and every day from 0 to 32 of that year is checked: a
// rule that goes wrong on a single day of some years (February 29, the days
// around 1582-10-15) is then found as soon as the year comes up, instead of
// waiting for the one date out of 2^48.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "day_number.h"
#include "day_table.h"
#include "fuzz_text.h"

namespace {

using namespace dtsconv;

void Check(std::int16_t year, std::uint16_t month, std::uint16_t day) {
  const std::int32_t ours = DateToDayNumber(year, month, day);
  const std::int32_t counted = CountedDayNumber(year, month, day);
  FUZZ_CHECK(ours == counted, "%d-%u-%u gave %d, the counter %d", year, month, day,
             static_cast<int>(ours), static_cast<int>(counted));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DayTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[6] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  std::int16_t year;
  std::uint16_t month, day;
  std::memcpy(&year, bytes, 2);
  std::memcpy(&month, bytes + 2, 2);
  std::memcpy(&day, bytes + 4, 2);
  Check(year, month, day);
  for (std::uint16_t m = 0; m <= 13; ++m) {
    for (std::uint16_t d = 0; d <= 32; ++d) Check(year, m, d);
  }
  return 0;
}
