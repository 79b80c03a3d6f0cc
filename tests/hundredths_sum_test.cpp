// hundredths_sum_test.cpp -- the time of day summed in 32 bits, against the
// sum formed in double precision, product by product, in the order written.
#include <gtest/gtest.h>

#include <cstdint>

#include "time_conversions.h"

namespace {

// h * 360000 + m * 6000 + s * 100 + c, each product converted to double and
// added in order.
double SumInDouble(std::int32_t h, std::int32_t m, std::int32_t s, std::int32_t c) {
  double sum = static_cast<double>(h * 360000);
  sum += static_cast<double>(m * 6000);
  sum += static_cast<double>(s * 100);
  return sum + static_cast<double>(c);
}

// Every field ranges over [-9, 99], what two characters can hold; the
// hundredths take their ends and a middle value.
TEST(HundredthsSum, EqualsTheSumInDoubleOverTheFieldRanges) {
  for (std::int32_t h = -9; h <= 99; ++h) {
    for (std::int32_t m = -9; m <= 99; ++m) {
      for (std::int32_t s = -9; s <= 99; ++s) {
        for (std::int32_t c : {-9, 0, 50, 99}) {
          ASSERT_EQ(dtsconv::SumOfHundredths(h, m, s, c), SumInDouble(h, m, s, c))
              << h << ":" << m << ":" << s << "." << c;
        }
      }
    }
  }
}

}  // namespace
