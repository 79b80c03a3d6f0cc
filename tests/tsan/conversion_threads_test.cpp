// conversion_threads_test.cpp -- the conversions from many threads at once.
//
// Built as native x86-64 code under ThreadSanitizer, which reports any access
// that two threads make to the same memory without order between them. Each
// thread runs every path that the entry points take on every worked row
// (the SSE2 readers, the byte-by-byte ones and the general paths alike, each
// on the texts it accepts) many times into its own buffers, and compares
// each result with the row's worked one. The texts lie where the SSE2
// loads may be made, as copies shared by every thread.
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
#include "time_conversions.h"
#include "wide_date_conversion.h"
#include "wide_fixed_layout.h"
#include "worked_rows.h"

namespace {

using namespace dtsconv;

constexpr int kThreads = 8;
constexpr int kRounds = 500000;
constexpr std::size_t kBufferSize = DTSCONV_STRING_BUFFER_SIZE;  // the host's String buffer
constexpr std::size_t kCount = std::size(host::kWorkedRows);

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

// Each worked row's text at the start of its own 64 bytes, far from a page's end,
// the bytes after its NUL not zero, so that the SSE2 loads are made on it.
struct PlacedTexts {
  alignas(64) char texts[kCount][64];
  PlacedTexts() {
    for (std::size_t i = 0; i < kCount; ++i) {
      std::memset(texts[i], '7', sizeof texts[i]);
      std::memcpy(texts[i], host::kWorkedRows[i].text, std::strlen(host::kWorkedRows[i].text) + 1);
    }
  }
};

// Which of the readers that decline some texts took row i.
struct Taken {
  bool wide_date, wide_time, wide_string;
  bool fixed_date, fixed_time, fixed_string;
};

// Whether every path gives row i's results; `direct` is what
// DateToDayNumber gave for row i's arguments before any thread started.
bool AllPathsAgree(const char* text, std::size_t i, std::int32_t direct, char* buffer,
                   Taken& taken) {
  const host::WorkedRow& row = host::kWorkedRows[i];
  bool agree = ScannedDateToDayNumber(text) == row.date &&
               ScannedTimeToHundredths(text) == row.seconds &&
               DateToDayNumber(YearOf(i), MonthOf(i), DayOf(i)) == direct;
  std::int32_t day_number = 0;
  taken.wide_date = WideFixedDateTextToDayNumber(text, day_number);
  if (taken.wide_date) agree = agree && day_number == row.date;
  taken.fixed_date = FixedDateTextToDayNumber(text, day_number);
  if (taken.fixed_date) agree = agree && day_number == row.date;
  double hundredths = 0;
  taken.wide_time = ReadWideFixedHundredths(text, hundredths);
  if (taken.wide_time) agree = agree && hundredths == row.seconds;
  taken.fixed_time = FixedTimeTextToHundredths(text, hundredths);
  if (taken.fixed_time) agree = agree && hundredths == row.seconds;
  CopyTimeString(text, buffer, kBufferSize);
  agree = agree && std::strcmp(buffer, row.time_string) == 0;
  taken.wide_string = HasWideFixedTimeString(text);
  if (taken.wide_string) {
    std::memset(buffer, 0, kBufferSize);
    CopyElevenCharacterTimePart(text, buffer);
    agree = agree && std::strcmp(buffer, row.time_string) == 0;
  }
  taken.fixed_string = CopyFixedTimeString(text, buffer);
  if (taken.fixed_string) agree = agree && std::strcmp(buffer, row.time_string) == 0;
  return agree;
}

TEST(ConversionThreads, EightThreadsConvertAtOnce) {
  static const PlacedTexts placed;
  std::vector<std::int32_t> direct;
  char buffer[kBufferSize];
  Taken any{};  // each reader took at least one row
  for (std::size_t i = 0; i < kCount; ++i) {
    direct.push_back(DateToDayNumber(YearOf(i), MonthOf(i), DayOf(i)));
    Taken taken{};
    ASSERT_TRUE(AllPathsAgree(placed.texts[i], i, direct[i], buffer, taken))
        << host::kWorkedRows[i].text;
    any.wide_date |= taken.wide_date;
    any.wide_time |= taken.wide_time;
    any.wide_string |= taken.wide_string;
    any.fixed_date |= taken.fixed_date;
    any.fixed_time |= taken.fixed_time;
    any.fixed_string |= taken.fixed_string;
  }
  EXPECT_TRUE(any.wide_date && any.wide_time && any.wide_string);
  EXPECT_TRUE(any.fixed_date && any.fixed_time && any.fixed_string);

  std::atomic<int> waiting{kThreads};
  std::atomic<long> wrong{0};
  std::atomic<long> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      char own[kBufferSize];
      Taken taken{};
      // Start together, so that the calls overlap from the first round on.
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      long mine = 0;
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t i = static_cast<std::size_t>(round + t) % kCount;
        mine += !AllPathsAgree(placed.texts[i], i, direct[i], own, taken);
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
