// conversion_threads_test.cpp -- the conversions from many threads at once.
//
// Built as native x86-64 code under ThreadSanitizer, which reports any access
// that two threads make to the same memory without order between them. Each
// thread converts every text of a table many times into its own buffers and
// compares each result with the one computed before any thread started.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "conversions/date_conversion.h"
#include "conversions/day_number.h"
#include "conversions/time_conversions.h"
#include "tests/thread_texts.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 500000;
constexpr std::size_t kBufferSize = 255;

constexpr const auto& kTexts = kThreadTexts;
constexpr std::size_t kCount = kThreadTextCount;

struct Results {
  std::int32_t day_number;
  double hundredths;
  std::string time_string;
  std::int32_t direct_day_number;  // DateToDayNumber on arguments drawn from the text
};

// The arguments of the direct call: spread over the 16-bit ranges, so that
// valid and invalid dates alternate.
std::int16_t YearOf(std::size_t i) {
  return static_cast<std::int16_t>(-4713 + 3001 * static_cast<int>(i));
}
std::uint16_t MonthOf(std::size_t i) {
  return static_cast<std::uint16_t>(i % 14);
}
std::uint16_t DayOf(std::size_t i) {
  return static_cast<std::uint16_t>(i * 3 % 33);
}

Results Convert(std::size_t i, char* buffer) {
  CopyTimeString(kTexts[i], buffer, kBufferSize);
  return {DateTextToDayNumber(kTexts[i]), TimeToHundredths(kTexts[i]), buffer,
          DateToDayNumber(YearOf(i), MonthOf(i), DayOf(i))};
}

bool Same(const Results& a, const Results& b) {
  return a.day_number == b.day_number && a.hundredths == b.hundredths &&
         a.time_string == b.time_string && a.direct_day_number == b.direct_day_number;
}

TEST(ConversionThreads, EightThreadsConvertAtOnce) {
  std::vector<Results> expected;
  char buffer[kBufferSize];
  for (std::size_t i = 0; i < kCount; ++i) expected.push_back(Convert(i, buffer));

  std::atomic<int> waiting{kThreads};
  std::atomic<long> wrong{0};
  std::atomic<long> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char own[kBufferSize];
      // Start together, so that the calls overlap from the first round on.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      long mine = 0;
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t i = static_cast<std::size_t>(round + t) % kCount;
        mine += !Same(Convert(i, own), expected[i]);
      }
      wrong += mine;
      calls += kRounds;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), static_cast<long>(kThreads) * kRounds);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
