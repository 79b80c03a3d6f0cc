// fault_guard_test.cpp -- a host with no report writer of its own: what ends it is said on standard
// error.
//
// A process that installs the fault reporter and gives it no writer, as a
// host of the hosting library does outside the tool's worker, is ended by
// a fault in a named export, or by a broken rule of the calling
// convention, with the status that it gave and one message on its
// standard error.
#include "fault_guard.h"

#include <gtest/gtest.h>

#include "guarded_page.h"

namespace {

constexpr int kStatus = 77;

// A write to the first byte of the no-access page after a usable one.
void WritePastThePage() {
  host::GuardedPage page;
  volatile unsigned char* past = page.LastBytes(1) + 1;
  *past = 1;
}

// A write into the text that the running export was given, which is read-only.
void WriteIntoTheText() {
  host::GuardedPage page;
  auto* text = const_cast<char*>(page.PlaceText("2000/01/01"));
  page.SetReadOnly(true);
  host::RunningOnText(text);
  *static_cast<volatile char*>(text) = '3';
}

// A write past the NUL of an empty text, the byte after it, on the
// no-access page: a fault, not a write into the text.
void WritePastAnEmptyText() {
  host::GuardedPage page;
  auto* text = const_cast<char*>(page.PlaceText(""));
  page.SetReadOnly(true);
  host::RunningOnText(text);
  *static_cast<volatile char*>(text + 1) = '3';
}

void BreakARule() {
  host::ReportBadCall("broke the calling convention (changes EBX)", "2000/01/01");
}

TEST(FaultGuardDeathTest, EndsTheHostWithItsStatusAndSaysWhyOnStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    void (*end)();
    const char* message;
  } cases[] = {
      {WritePastThePage, "^dtshost: the library faulted \\(access violation\\) in DTSToD\r?\n$"},
      {WriteIntoTheText,
       "^dtshost: the library wrote into the DateTimeString that it was given, which is "
       "read-only, in DTSToD\r?\n$"},
      {WritePastAnEmptyText,
       "^dtshost: the library faulted \\(access violation\\) in DTSToD\r?\n$"},
      {BreakARule,
       "^dtshost: the library broke the calling convention \\(changes EBX\\) in DTSToD on "
       "\"2000/01/01\"\r?\n$"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          host::InstallFaultReporter(kStatus);
          host::RunningExport("DTSToD");
          c.end();
        },
        testing::ExitedWithCode(kStatus), c.message);
  }
}

}  // namespace
