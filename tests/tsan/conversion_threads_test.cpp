// conversion_threads_test.cpp -- the conversions from many threads at once.
//
// Built as native x86-64 code under ThreadSanitizer, which reports any access
// that two threads make to the same memory without order between them. Each
// thread runs every path that the entry points take on every sample text,
// the by-position readers and the scanner's paths alike, many times into its
// own buffers, and compares each result with the sample's expected one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "date_conversion.h"
#include "day_number.h"
#include "dtsconv.h"
#include "sample_texts.h"
#include "time_conversions.h"

namespace {

using namespace dtsconv;

constexpr int kThreads = 8;
constexpr int kRounds = 500000;
constexpr std::size_t kBufferSize = DTSCONV_STRING_BUFFER_SIZE;  // the host's String buffer
constexpr std::size_t kCount = std::size(kSampleTexts);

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

// Whether every path gives sample i's results; `direct` is what
// DateToDayNumber gave for sample i's arguments before any thread started.
bool AllPathsAgree(std::size_t i, std::int32_t direct, char* buffer) {
  const SampleText& sample = kSampleTexts[i];
  bool agree = ScannedDateToDayNumber(sample.text) == sample.day_number &&
               ScannedTimeToHundredths(sample.text) == sample.hundredths &&
               DateToDayNumber(YearOf(i), MonthOf(i), DayOf(i)) == direct;
  std::int32_t day_number = 0;
  if (FixedDateTextToDayNumber(sample.text, day_number)) {
    agree = agree && day_number == sample.day_number;
  }
  double hundredths = 0;
  if (FixedTimeTextToHundredths(sample.text, hundredths)) {
    agree = agree && hundredths == sample.hundredths;
  }
  CopyTimeString(sample.text, buffer, kBufferSize);
  agree = agree && std::strcmp(buffer, sample.time_string) == 0;
  if (CopyFixedTimeString(sample.text, buffer)) {
    agree = agree && std::strcmp(buffer, sample.time_string) == 0;
  }
  return agree;
}

TEST(ConversionThreads, EightThreadsConvertAtOnce) {
  std::vector<std::int32_t> direct;
  char buffer[kBufferSize];
  for (std::size_t i = 0; i < kCount; ++i) {
    direct.push_back(DateToDayNumber(YearOf(i), MonthOf(i), DayOf(i)));
    ASSERT_TRUE(AllPathsAgree(i, direct[i], buffer)) << kSampleTexts[i].text;
  }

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
        mine += !AllPathsAgree(i, direct[i], own);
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
