// check_worker_test.cpp -- the worker of one check refuses arguments that the tool never gives it.
//
// The tool starts a worker for each check with "N" or "N --dll PATH",
// N one of its checks. Anything else comes from no dtshost of this build:
// the worker says so, loads no library, runs no check and ends with the
// usage status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library_check.h"
#include "tool_options.h"

namespace {

TEST(CheckWorkerDeathTest, RefusesArgumentsThatTheToolNeverGives) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string past_the_last = std::to_string(dtshost::CheckCount());
  const std::vector<std::string> cases[] = {
      {},
      {past_the_last},
      {"0", "--dll"},
      {"0", "--dl", "nosuch.dll"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    EXPECT_EXIT(std::exit(dtshost::RunCheckWorker(arguments, 1)),
                testing::ExitedWithCode(dtshost::kExitUsage),
                "^dtshost: the worker's arguments are for dtshost itself\r?\n$")
        << testing::PrintToString(arguments);
  }
}

}  // namespace
