// judged_calls_test.cpp -- the library as a source of results: each call named, judged and escaped.
//
// Stand-in entry points take the library's place: they record the export
// that the fault guard was told of, break a rule of the calling convention
// on some texts, or give ESP as their status, so that each part of what
// LibrarySource and DescribeDifference do is seen on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "call_probe.h"
#include "escaped_text.h"
#include "fault_guard.h"
#include "reference_check.h"

namespace {

using host::CallRecords;
using host::ResultKind;

// The export that the fault guard named during the last stand-in call.
const char* named_during_call = nullptr;

const char* TextOf(CallBlock* block) {
  const auto* entry = reinterpret_cast<const unsigned char*>(
      host::ReadU32(block, DTSCONV_CALLBLOCK_FIRST_PARAMETER));
  return reinterpret_cast<const char*>(host::ReadU32(entry, DTSCONV_PARAMENTRY_TEXT));
}

// Writes 7 as a Date and a Number, and "7" as a String: the same for every
// stand-in, so that only what the probe finds tells them apart.
extern "C" __attribute__((stdcall, noinline)) int Sevens(CallBlock* block) {
  named_during_call = host::running_export;
  auto* bytes = reinterpret_cast<unsigned char*>(block);
  host::WriteU32(bytes, DTSCONV_CALLBLOCK_RETURN_SLOT, 7);
  return DTSCONV_NO_ERROR;
}

// As Sevens, but leaves a value on the x87 stack for the texts of 1900.
extern "C" __attribute__((stdcall, noinline)) int SevensLeavingX87In1900(CallBlock* block) {
  const int status = Sevens(block);
  if (std::strncmp(TextOf(block), "1900", 4) == 0) asm volatile("fld1");
  return status;
}

// ESP at the call as the status.
asm(".text\n"
    ".globl dts_esp_as_status\n"
    "dts_esp_as_status:\n"
    "  leal 4(%esp), %eax\n"
    "  ret $4\n");
extern "C" void EspAsStatus() asm("dts_esp_as_status");

dtshost::LibraryEntries EntriesOf(const void* function) {
  dtshost::LibraryEntries entries;
  for (const void*& entry : entries.entry) entry = function;
  return entries;
}

// Each function's call names its own export for the fault guard.
TEST(LibrarySource, NamesEachExportForTheFaultGuard) {
  dtshost::LibraryEntries entries = EntriesOf(reinterpret_cast<const void*>(Sevens));
  const dtshost::ResultSource source = dtshost::LibrarySource(&entries);
  const struct {
    ResultKind kind;
    const char* name;
  } cases[] = {{ResultKind::Date, "DTSToD"},
               {ResultKind::String, "DTSToTS"},
               {ResultKind::Number, "DTSToS"}};
  for (const auto& c : cases) {
    CallRecords records;
    host::LayOut(records, "2000/01/01 12:34:56.78", c.kind);
    named_during_call = nullptr;
    source.call(source.context, c.kind, records);
    EXPECT_STREQ(named_during_call, c.name);
    EXPECT_EQ(host::running_export, nullptr) << "named after the call";
  }
}

// A call that breaks a rule on one text differs there, whatever it gives,
// with the rule and the text named; on the other texts the copies agree.
TEST(LibrarySource, ACallThatBreaksARuleDiffers) {
  dtshost::LibraryEntries breaking =
      EntriesOf(reinterpret_cast<const void*>(SevensLeavingX87In1900));
  dtshost::LibraryEntries keeping = EntriesOf(reinterpret_cast<const void*>(Sevens));
  const dtshost::ResultSource first = dtshost::LibrarySource(&breaking);
  const dtshost::ResultSource second = dtshost::LibrarySource(&keeping);
  dtshost::Difference difference;
  EXPECT_TRUE(dtshost::AgreeOn(first, second, "2000/01/01 12:34:56.78", &difference));
  ASSERT_FALSE(dtshost::AgreeOn(first, second, "1900/01/01 00:00:00.00", &difference));
  EXPECT_EQ(difference.first.broken, host::kEmptiesX87Stack);
  EXPECT_EQ(difference.second.broken, 0u);
  EXPECT_EQ(dtshost::DescribeDifference(difference, "the other"),
            "DTSToD \"1900/01/01 00:00:00.00\" gives 7 and breaks the calling convention (leaves "
            "values on the x87 register stack), the other 7");
  // Both broken the same way still differ from a faithful copy's calls.
  dtshost::LibraryEntries also_breaking =
      EntriesOf(reinterpret_cast<const void*>(SevensLeavingX87In1900));
  EXPECT_FALSE(
      dtshost::AgreeOn(first, dtshost::LibrarySource(&also_breaking), "1900/02/03", &difference));
}

// With each_alignment, consecutive calls go round ESP at 16n, 16n-4, 16n-8
// and 16n-12; without it every call is at 16n.
TEST(LibrarySource, GoesRoundTheStackAlignments) {
  for (const bool each_alignment : {false, true}) {
    dtshost::LibraryEntries entries = EntriesOf(reinterpret_cast<const void*>(EspAsStatus));
    entries.each_alignment = each_alignment;
    const dtshost::ResultSource source = dtshost::LibrarySource(&entries);
    std::set<std::uint32_t> seen;
    for (int call = 0; call < 8; ++call) {
      CallRecords records;
      host::LayOut(records, "2000/01/01", ResultKind::Date);
      seen.insert(
          static_cast<std::uint32_t>(source.call(source.context, ResultKind::Date, records)) % 16);
    }
    const std::set<std::uint32_t> expected =
        each_alignment ? std::set<std::uint32_t>{0, 4, 8, 12} : std::set<std::uint32_t>{0};
    EXPECT_EQ(seen, expected);
  }
}

// Every byte outside printable ASCII as \x and two upper-case digits.
TEST(EscapedText, ShowsEachByteOutsidePrintableAscii) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"2000/01/01 12:34", "2000/01/01 12:34"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n", "\\x09\\x0D\\x0A"},
      {"\x1F \x7E\x7F", "\\x1F ~\\x7F"},
      {"\x80\xA5\xFF", "\\x80\\xA5\\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::Escaped(c.text), c.shown);
}

// A difference's text and a String result are shown escaped.
TEST(DescribeDifference, EscapesTheTextAndTheString) {
  dtshost::Difference difference;
  difference.kind = ResultKind::String;
  difference.text = "1999/12/31 \x01\xE9";
  difference.first.text = "\xE9";
  difference.second.status = 3;
  EXPECT_EQ(dtshost::DescribeDifference(difference, "the other"),
            "DTSToTS \"1999/12/31 \\x01\\xE9\" gives \"\\xE9\", the other status 3");
  difference.kind = ResultKind::Number;
  difference.placement = "ending at a page end";
  difference.first = {};
  difference.first.number = 2.5;
  EXPECT_EQ(dtshost::DescribeDifference(difference, "the other"),
            "DTSToS \"1999/12/31 \\x01\\xE9\" ending at a page end gives 2.5, the other status 3");
}

}  // namespace
