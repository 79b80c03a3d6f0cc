// threads_test.cpp -- loading, unloading and calling from many threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/library.h"

namespace {

struct Expected {
  const char* text;
  std::int32_t date;
  const char* time;
  double hundredths;
};
constexpr Expected kCases[] = {
    {"2000/01/01 12:34:56.78", 2451544, "12:34:56.78", 4529678},
    {"1582/10/15 00:00:00.00", 2299160, "00:00:00.00", 0},
    {"1582/10/04 23:59:59.99", 2299159, "23:59:59.99", 8639999},
    {"-999/01/01 -9:-9:-9.-9", 1356539, "-9:-9:-9.-9", -3294909},
    {"2000/02/30 12:34:56", -1, "12:34:56", 4529600},
    {"9999/12/31 99:99:99.99", 5373483, "99:99:99.99", 36243999},
    {"1970/01/01 1:23:45.67", 2440587, "1:23:45.67", 360000},
    {"0000/02/29", 1721117, "", 0},
};

// Checks every case through `library`; returns the number of wrong results.
int WrongResults(const LoadedLibrary& library) {
  auto date = reinterpret_cast<host::EntryPoint>(library.Find("DTSToD"));
  auto time = reinterpret_cast<host::EntryPoint>(library.Find("DTSToTS"));
  auto seconds = reinterpret_cast<host::EntryPoint>(library.Find("DTSToS"));
  if (date == nullptr || time == nullptr || seconds == nullptr) return 1;
  int wrong = 0;
  for (const Expected& c : kCases) {
    wrong += host::Call(date, host::ResultKind::Date, c.text).date != c.date;
    wrong += host::Call(time, host::ResultKind::String, c.text).text != c.time;
    wrong += host::Call(seconds, host::ResultKind::Number, c.text).number != c.hundredths;
  }
  return wrong;
}

TEST(Loading, LoadAndUnloadManyTimes) {
  for (int round = 0; round < 100; ++round) {
    LoadedLibrary library(DefaultLibraryPath());
    ASSERT_TRUE(library.ok()) << library.error();
    ASSERT_EQ(WrongResults(library), 0) << "round " << round;
  }
}

// Each thread that starts or ends while the library is loaded sends it a
// notification; none may disturb it.
TEST(Loading, ThreadsStartAndEndWhileLoaded) {
  LoadedLibrary library(DefaultLibraryPath());
  ASSERT_TRUE(library.ok()) << library.error();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] {});
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(WrongResults(library), 0);
}

TEST(Threads, CallAllThreeFunctionsAtOnce) {
  const LoadedLibrary& library = Library();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 300; ++round) wrong += WrongResults(library);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
