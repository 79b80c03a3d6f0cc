// concurrent_exports_test.cpp -- all twelve exports called from many threads at once.
//
// Each thread has its own CallBlock, ParamEntry, ErrorBlock and String
// buffer, calls every export in every round, and compares each answer with
// the one that the same call gave before any thread started. On Windows the
// threads are the system's own (CreateThread), as a host would start them,
// and each start and end sends the library a notification; once they have
// all ended, every answer must still be the same.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "catalogue_reader.h"
#include "expected_catalogue.h"
#include "library.h"
#include "worked_rows.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000000;

constexpr std::size_t kCount = std::size(host::kWorkedRows);

struct Exports {
  decltype(&UFInitialize) initialize = LIBRARY_EXPORT(UFInitialize);
  decltype(&UFTerminate) terminate = LIBRARY_EXPORT(UFTerminate);
  decltype(&UFGetVersion) version = LIBRARY_EXPORT(UFGetVersion);
  host::TableGetter definitions = Export<host::TableGetter>("UFGetFunctionDefStrings");
  host::TableGetter templates = Export<host::TableGetter>("UFGetFunctionTemplates");
  host::TableGetter examples = Export<host::TableGetter>("UFGetFunctionExamples");
  host::ErrorRecovery error_recovery = Export<host::ErrorRecovery>("UFErrorRecovery");
  decltype(&UFStartJob) start_job = LIBRARY_EXPORT(UFStartJob);
  decltype(&UFEndJob) end_job = LIBRARY_EXPORT(UFEndJob);
  DtsconvEntryPoint date = EntryPointNamed("DTSToD");
  DtsconvEntryPoint time = EntryPointNamed("DTSToTS");
  DtsconvEntryPoint seconds = EntryPointNamed("DTSToS");
};

// Everything that one round observes; equal rounds give equal answers.
struct Answers {
  std::int32_t initialize, terminate;
  std::uint16_t version;
  const TableDescriptor *definitions, *templates, *examples;
  const char* message;
  std::int32_t date_status, time_status, seconds_status;
  std::int32_t date;
  std::string time;
  double seconds;

  bool operator==(const Answers&) const = default;
};

// One thread's own records, laid out as the host lays them out.
struct Records {
  host::CallRecords call;
  unsigned char error_block[DTSCONV_ERRORBLOCK_MIN_SIZE] = {};
};

Answers Round(const Exports& e, Records& r, std::size_t i, std::uint32_t job) {
  Answers a{};
  e.start_job(job);
  a.initialize = e.initialize();
  a.version = e.version();
  a.definitions = e.definitions();
  a.templates = e.templates();
  a.examples = e.examples();
  a.message = e.error_recovery(reinterpret_cast<const ErrorBlock*>(r.error_block), job);

  const char* text = host::kWorkedRows[i].text;
  auto* block = reinterpret_cast<CallBlock*>(r.call.block);
  host::LayOut(r.call, text, host::ResultKind::Date);
  a.date_status = e.date(block);
  std::memcpy(&a.date, r.call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof a.date);
  host::LayOut(r.call, text, host::ResultKind::String);
  a.time_status = e.time(block);
  a.time = r.call.buffer;
  host::LayOut(r.call, text, host::ResultKind::Number);
  a.seconds_status = e.seconds(block);
  std::memcpy(&a.seconds, r.call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof a.seconds);

  a.terminate = e.terminate();
  e.end_job(job);
  return a;
}

struct Shared {
  const Exports* exports;
  const std::vector<Answers>* expected;
  std::atomic<int> waiting{kThreads};
  std::atomic<long> wrong{0};
  std::atomic<long> rounds{0};
};

void Work(Shared& shared, int thread) {
  Records records;
  // Start together, so that the calls overlap from the first round on.
  --shared.waiting;
  while (shared.waiting.load() > 0) std::this_thread::yield();
  long wrong = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::size_t i = static_cast<std::size_t>(round + thread) % kCount;
    wrong += !(Round(*shared.exports, records, i, static_cast<std::uint32_t>(round)) ==
               (*shared.expected)[i]);
  }
  shared.wrong += wrong;
  shared.rounds += kRounds;
}

#if defined(_WIN32)
struct ThreadArgument {
  Shared* shared;
  int thread;
};

DWORD WINAPI ThreadMain(LPVOID argument) {
  const auto* a = static_cast<const ThreadArgument*>(argument);
  Work(*a->shared, a->thread);
  return 0;
}

void RunThreads(Shared& shared) {
  ThreadArgument arguments[kThreads];
  HANDLE handles[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    arguments[t] = {&shared, t};
    handles[t] = CreateThread(nullptr, 0, ThreadMain, &arguments[t], 0, nullptr);
    ASSERT_NE(handles[t], nullptr);
  }
  ASSERT_EQ(WaitForMultipleObjects(kThreads, handles, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE handle : handles) CloseHandle(handle);
}
#else
void RunThreads(Shared& shared) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Work, std::ref(shared), t);
  for (std::thread& thread : threads) thread.join();
}
#endif

TEST(ConcurrentExports, EightThreadsCallEveryExportAtOnce) {
  const Exports exports;
  Records records;
  std::vector<Answers> expected;
  for (std::size_t i = 0; i < kCount; ++i) expected.push_back(Round(exports, records, i, 0));
  // The answers before any thread starts are the right ones.
  for (std::size_t i = 0; i < kCount; ++i) {
    const host::WorkedRow& row = host::kWorkedRows[i];
    ASSERT_EQ(expected[i].date, row.date) << row.text;
    ASSERT_EQ(expected[i].time, row.time_string) << row.text;
    ASSERT_EQ(expected[i].seconds, row.seconds) << row.text;
  }
  ASSERT_STREQ(expected[0].message, host::kNoErrorText);

  Shared shared;
  shared.exports = &exports;
  shared.expected = &expected;
  RunThreads(shared);
  EXPECT_EQ(shared.rounds.load(), static_cast<long>(kThreads) * kRounds);
  EXPECT_EQ(shared.wrong.load(), 0);
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_TRUE(Round(exports, records, i, 0) == expected[i]) << host::kWorkedRows[i].text;
  }
}

}  // namespace
