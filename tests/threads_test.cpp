// threads_test.cpp -- loading, unloading and calling from many threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library.h"
#include "sample_texts.h"

namespace {

// Checks every case through `library`; returns the number of wrong results.
int WrongResults(const host::LoadedLibrary& library) {
  auto date = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToD"));
  auto time = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToTS"));
  auto seconds = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToS"));
  if (date == nullptr || time == nullptr || seconds == nullptr) return 1;
  int wrong = 0;
  for (const SampleText& c : kSampleTexts) {
    wrong += host::Call(date, host::ResultKind::Date, c.text).date != c.day_number;
    wrong += host::Call(time, host::ResultKind::String, c.text).text != c.time_string;
    wrong += host::Call(seconds, host::ResultKind::Number, c.text).number != c.hundredths;
  }
  return wrong;
}

TEST(Loading, LoadAndUnloadManyTimes) {
  for (int round = 0; round < 100; ++round) {
    host::LoadedLibrary library(host::DefaultLibraryPath());
    ASSERT_TRUE(library.ok()) << library.error();
    ASSERT_EQ(WrongResults(library), 0) << "round " << round;
  }
}

// Each thread that starts or ends while the library is loaded sends it a
// notification; none may disturb it.
TEST(Loading, ThreadsStartAndEndWhileLoaded) {
  host::LoadedLibrary library(host::DefaultLibraryPath());
  ASSERT_TRUE(library.ok()) << library.error();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] {});
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(WrongResults(library), 0);
}

TEST(Threads, CallAllThreeFunctionsAtOnce) {
  const host::LoadedLibrary& library = Library();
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
