// loading_test.cpp -- the library loaded and unloaded again and again.
//
// A host may unload the library and load it again, to pick up a new build
// without restarting. Each unload must take the library out of the process
// (a shared object with unique symbols, or a DLL that pins itself, stays
// loaded and would keep its old code), and each new load must answer as the
// first did.
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "library.h"
#include "worked_rows.h"

namespace {

// Whether the library at `path` is in the process, without loading it.
bool IsLoaded(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
#endif
}

// Checks every worked row through `library`; returns the number of wrong results.
int WrongResults(const host::LoadedLibrary& library) {
  auto date = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToD"));
  auto time = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToTS"));
  auto seconds = reinterpret_cast<DtsconvEntryPoint>(library.Find("DTSToS"));
  if (date == nullptr || time == nullptr || seconds == nullptr) return 1;
  int wrong = 0;
  for (const host::WorkedRow& c : host::kWorkedRows) {
    wrong += host::Call(date, host::ResultKind::Date, c.text).date != c.date;
    wrong += host::Call(time, host::ResultKind::String, c.text).text != c.time_string;
    wrong += host::Call(seconds, host::ResultKind::Number, c.text).number != c.seconds;
  }
  return wrong;
}

TEST(Loading, EachUnloadTakesTheLibraryOutAndEachLoadAnswersAlike) {
  const std::string path = host::DefaultLibraryPath();
  ASSERT_FALSE(IsLoaded(path));
  for (int round = 0; round < 100; ++round) {
    {
      host::LoadedLibrary library(path);
      ASSERT_TRUE(library.ok()) << library.error();
      ASSERT_TRUE(IsLoaded(path)) << "round " << round;
      ASSERT_EQ(WrongResults(library), 0) << "round " << round;
    }
    ASSERT_FALSE(IsLoaded(path)) << "still loaded after round " << round;
  }
}

}  // namespace
