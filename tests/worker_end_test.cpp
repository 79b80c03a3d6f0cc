// worker_end_test.cpp -- an exception that ended a worker, in the words that the tool shows.
//
// A process that an exception ends with no handler of the worker's to say
// so (a fast fail, a library's own filter that ends the process with the
// code) leaves only its exit code: the tool shows it as eight hex digits
// and, where the code has one, its name.
#include <gtest/gtest.h>

#include "worker_process.h"

namespace {

TEST(ExceptionText, GivesTheCodeInHexAndItsName) {
  const struct {
    unsigned long code;
    const char* words;
  } cases[] = {
      {0xC0000409, "exception 0xC0000409 (a fast fail)"},
      {0xE06D7363, "exception 0xE06D7363 (a C++ exception)"},
      {0x80000003, "exception 0x80000003 (a breakpoint)"},
      {0xC0000005, "exception 0xC0000005 (an access violation)"},
      {0xC000001D, "exception 0xC000001D (an illegal instruction)"},
      {0xC00000FD, "exception 0xC00000FD (a stack overflow)"},
      {0xC0000094, "exception 0xC0000094 (a division by zero)"},
      {0xC0000135, "exception 0xC0000135"},
      {0x8000000A, "exception 0x8000000A"},
  };
  for (const auto& c : cases) EXPECT_EQ(dtshost::ExceptionText(c.code), c.words);
}

}  // namespace
