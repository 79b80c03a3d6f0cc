// straight_path_test.cpp -- the instructions the DLL runs on a well-formed text, one by one.
//
// Under Windows (or wine) each instruction of a call is stepped with the
// trap flag, and a vectored handler counts those whose address lies in the
// library's image: what the entry point itself executes on the common text,
// the fast path, from its first instruction to its return. callgrind cannot
// count the DLL, which runs under wine; this counts the shipped code itself.
#include <windows.h>

#include <cstdio>
#include <iterator>

#include "entry_points.h"
#include "library.h"

namespace {

// Written by the handler only while a call is stepped, on this one thread.
volatile bool g_stepping = false;
volatile LONG g_in_library = 0;
std::uintptr_t g_image_begin = 0;
std::uintptr_t g_image_end = 0;

constexpr DWORD kTrapFlag = 0x100;

LONG CALLBACK CountStep(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const std::uintptr_t at = exception->ContextRecord->Eip;
  if (at >= g_image_begin && at < g_image_end) {
    g_in_library = g_in_library + 1;
  }
  if (g_stepping) {
    exception->ContextRecord->EFlags |= kTrapFlag;
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

// The library's instructions that one call of `entry` runs on `text`.
__attribute__((noinline)) LONG StepsOf(DtsconvEntryPoint entry, host::ResultKind kind,
                                       const char* text) {
  host::CallRecords records;
  host::LayOut(records, text, kind);
  CallBlock* block = host::AsCallBlock(records.block);
  g_in_library = 0;
  g_stepping = true;
  // The trap flag is set by popfl: the instruction after it is the first
  // to be reported, and each report sets it again while g_stepping holds.
  asm volatile("pushfl\n\torl $0x100, (%%esp)\n\tpopfl" ::: "memory", "cc");
  const int status = entry(block);
  g_stepping = false;
  asm volatile("nop" ::: "memory");  // the last step, after which TF stays clear
  EXPECT_EQ(status, 0) << text;
  return g_in_library;
}

TEST(StraightPath, EachEntryPointRunsFewInstructionsOnTheCommonText) {
  ASSERT_TRUE(Library().ok());
  const HMODULE loaded = GetModuleHandleA(host::LibraryFileName());
  ASSERT_NE(loaded, nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(loaded);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      reinterpret_cast<const unsigned char*>(loaded) + dos->e_lfanew);
  g_image_begin = reinterpret_cast<std::uintptr_t>(loaded);
  g_image_end = g_image_begin + nt->OptionalHeader.SizeOfImage;
  void* handler = AddVectoredExceptionHandler(1, CountStep);
  ASSERT_NE(handler, nullptr);

  // The most each may take, in the order of host::kEntryPoints: the
  // straight path of today's build by each compiler (clang's is what
  // ships), which a change of flags or code that lengthens it must answer
  // for.
#if defined(__clang__)
  const LONG most[] = {50, 31, 41};
#else
  const LONG most[] = {52, 30, 44};
#endif
  static_assert(std::size(most) == std::size(host::kEntryPoints));
  const char* const text = "2000/01/01 12:34:56.78";
  for (std::size_t i = 0; i < std::size(most); ++i) {
    const host::EntryPoint& entry = host::kEntryPoints[i];
    const LONG steps = StepsOf(EntryPointNamed(entry.name), entry.kind, text);
    std::printf("%-8s %ld instructions on \"%s\"\n", entry.name, static_cast<long>(steps), text);
    // Stepping that reported nothing would pass any limit.
    EXPECT_GT(steps, 10) << entry.name;
    EXPECT_LE(steps, most[i]) << entry.name;
  }
  RemoveVectoredExceptionHandler(handler);
}

}  // namespace
