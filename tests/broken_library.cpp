// broken_library.cpp -- a copy of the library with one fault, for dtshost --check.
//
// Built once for each fault that --check must find, each time with one of
// the macros below defined, and otherwise a whole library: the twelve
// exports, the catalogue, and the conversions' own results. So each copy
// fails the one check that looks for its fault and passes the others.
//   BROKEN_WRITES_PAST_SLOT  DTSToD writes one byte past its 4-byte slot
//   BROKEN_WRONG_ANSWER      DTSToD counts Julian dates one day late
//   BROKEN_STACK             DTSToS is cdecl: it leaves its argument on the stack
//   BROKEN_CATALOGUE         a signature's address in the catalogue is bad
//   BROKEN_NO_EXAMPLES       UFGetFunctionExamples gives no descriptor
//   BROKEN_MISSING_EXPORT    UFEndJob is not exported
//   BROKEN_BAD_CALLS         for a text that opens with '!', which no check
//                            but the reference gives, DTSToTS returns
//                            status 3 and DTSToD faults: for the tool's own
//                            report of each
//   BROKEN_LEAP_SLIP         DTSToD takes 2100 for a leap year: right on the
//                            worked rows, wrong on 2100-02-29
//   BROKEN_FAULTS_ON_TEXT    for a text that opens with '#', DTSToS, the
//                            last function of a row, faults: for the rows
//                            that the tool writes before the fault
//   BROKEN_ILLEGAL_INSTRUCTION  for a text that opens with '!', DTSToD
//                            executes ud2, an undefined instruction
//   BROKEN_DIVIDES_BY_ZERO   for a text that opens with '!', DTSToD divides
//                            an integer by zero: for the tool's name of each
//                            fault
//   BROKEN_THREAD_FAULT      for a text that opens with '!', DTSToD starts a
//                            thread that reads through a bad address, and
//                            waits for it
//   BROKEN_HANDLED_FAULT     no fault: on its first call DTSToD asks
//                            IsBadReadPtr about a bad address, which makes
//                            and handles an access violation of its own
//                            (Windows), and works as the real one
// DTSToD breaks a rule of the calling convention after its work:
//   BROKEN_EBX, BROKEN_ESI, BROKEN_EDI, BROKEN_EBP  it changes the register
//   BROKEN_DIRECTION         it leaves the direction flag set
//   BROKEN_CONTROL_WORD      it leaves the x87 rounding toward zero
//   BROKEN_MXCSR             it leaves SSE flushing denormals to zero
//   BROKEN_X87_STACK         it leaves a value on the x87 register stack
//   BROKEN_X87_HIDDEN        it leaves one in ST(7), hidden with FINCSTP, the top where it was
//   BROKEN_WRITES_ABOVE      it writes the caller's word just above its argument
//   BROKEN_NEEDS_ALIGNMENT   it keeps XMM0 with MOVAPS in a stack slot that
//                            is 16-byte aligned only when the caller's ESP is
//                            at the call, and faults at the other alignments
// and on the texts of 1900 alone, which no check but the reference gives:
//   BROKEN_X87_IN_1900       DTSToD leaves a value on the x87 register stack
// DTSToTS, on the record discipline check's own text, a date and 300 '7's,
// and on a text that opens with "!!", which no check gives and --compare
// can be given:
//   BROKEN_EXIT0             ends the process with status 0
//   BROKEN_ABORT             calls abort()
//   BROKEN_THROW             throws a C++ exception that nothing catches
//   BROKEN_RAISE             raises exception 0xE06D7363 (Windows)
//   BROKEN_INT3              executes a breakpoint
//   BROKEN_HANG              never returns
//   BROKEN_RECURSION         recurses until the stack overflows
// and:
//   BROKEN_LIFECYCLE         UFInitialize returns 1
//   BROKEN_VERSION           UFGetVersion gives 2.0
//   BROKEN_MISSING_PARAMETER DTSToS without a text gives NoError
//   BROKEN_ERROR_TEXT        the text for NoError is "Fine."
//   BROKEN_PAGE_END          DTSToTS gives "" for a text whose NUL ends a page
//   BROKEN_WORKED_ROW        DTSToD is a day late on one worked row,
//                            "1600/02/29 06:00:00.00", a text that the
//                            reference set does not hold
//   BROKEN_WORKED_ROW_AT_PAGE_END  DTSToTS gives "" for "9999/12/31
//                            23:59:59.99" when its NUL ends a page, where
//                            the reference set places no such text
//   BROKEN_ORDINALS          DTSToD and DTSToS swap their ordinals (Windows; the .def)
//   BROKEN_CONSTRUCTOR       a static constructor faults while the library loads
//   BROKEN_THREAD            UFInitialize starts a thread
//   BROKEN_MEMORY            DTSToS keeps 64 bytes of memory on every call
//   BROKEN_ORDINAL_ONLY      every export by ordinal only (Windows; the .def)
//   BROKEN_HUGE_CATALOGUE    200,000 definitions, templates and examples
//   BROKEN_WRITES_TEXT       DTSToTS writes its text's first byte back over
//                            itself: unseen but where the text is read-only
// and in an export that only the stack and registers checks judge:
//   BROKEN_JOB_REGISTERS     UFStartJob changes ESI
//   BROKEN_JOB_STACK         UFEndJob writes the caller's word just above
//                            its argument
// and, where a check could pass on too little:
//   BROKEN_CATALOGUE_DRIFT   from the third call of each table's getter and
//                            of UFErrorRecovery on, the first text of each
//                            table and ParameterMissing's text read otherwise
//   BROKEN_CATALOGUE_SWAP    from its third call on UFGetFunctionTemplates
//                            gives another table, whose first template
//                            differs; the first table stays as it was
//   BROKEN_CATALOGUE_MOVES   from its third call on UFGetFunctionTemplates
//                            gives a copy of its table, and writes over the
//                            first template of the table that it gave before
//   BROKEN_EARLY_MEMORY      DTSToS keeps 1 MiB on each of its first ten calls
//   BROKEN_NO_DESCRIPTORS    loading takes away the process's right to open
//                            files (Linux), so that its counters cannot be read
// and, what a check must call or look at to see:
//   BROKEN_JOB_RESULT        DTSToS is a hundredth late while a job runs,
//                            between UFStartJob and UFEndJob
//   BROKEN_STRING_SLOT       DTSToTS changes the first byte of its slot, the
//                            low byte of the host's buffer address
//   BROKEN_WRITES_ENTRY      DTSToS writes the first byte of its ParamEntry
//   BROKEN_PAST_NUL          DTSToTS writes a byte after the NUL of its result
//   BROKEN_SHORT_CUT         DTSToTS cuts a time part at 200 characters, not 254
//   BROKEN_PAST_BUFFER       DTSToTS writes the byte after the buffer's 255,
//                            on the record discipline check's own text and
//                            on a text that opens with '&', which evaluation
//                            can be given; then, on "&!...", returns status 3
//   BROKEN_STALE_BUFFER      DTSToTS keeps its buffer's address, and DTSToS,
//                            on the record discipline check's own text,
//                            writes a byte there
// and, what runs beside the exports:
//   BROKEN_LOAD_STATE        a static constructor leaves SSE flushing
//                            denormals to zero as the library loads
//   BROKEN_THREAD_ATTACH_STATE  DllMain leaves the x87 precision at 24 bits
//                            at DLL_THREAD_ATTACH (Windows)
//   BROKEN_THREAD_DETACH_STATE  a TLS callback of its own leaves SSE flushing
//                            denormals to zero at DLL_THREAD_DETACH (Windows)
// For --compare:
//   BROKEN_SLOW              DTSToD takes 20 ms a call and is otherwise right
// What a host's process must survive, for the tool's worker:
//   BROKEN_OWN_HANDLER       as it loads, installs its own handler of faults
//                            (an unhandled-exception filter on Windows, a
//                            SIGSEGV handler elsewhere) that ends the process
//                            with 0; DTSToD faults on a text that opens with '%',
//                            and ends the process with 9, the status of the
//                            tool's own worker after a fault, on one that
//                            opens with "%9"
//   BROKEN_EXIT_AT_UNLOAD    ends the process with 0 as it is unloaded
//   BROKEN_STREAMS_TO_NULL   sends standard output and error to the null
//                            device as it loads, and works as the real one
//   BROKEN_CLOSES_STREAMS    closes standard output and error as it loads,
//                            and works as the real one
//   BROKEN_FORGED_REPORT     on its first conversion writes what a worker's
//                            report could look like to standard output and
//                            ends the process with 0
//   BROKEN_LOUD_EXIT         on its first conversion waits a second, writes
//                            1000 numbered lines (some 40 KB) at once to
//                            standard output and ends the process with 0
//   BROKEN_HANG_ON_TEXT      DTSToD never returns for a text that opens with '%'
//   BROKEN_CHILD_KEEPS_PIPES as it loads, starts a process that inherits its
//                            standard streams and outlives it, and reads
//                            every other descriptor that it inherits (Linux)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(BROKEN_NO_DESCRIPTORS) && !defined(_WIN32)
#include <sys/resource.h>
#endif
#if defined(BROKEN_THREAD) || defined(BROKEN_THREAD_FAULT)
// Only where it is used: <thread> is most of the time that a copy takes to
// compile, and there are some forty copies in each build.
#include <thread>
#endif
#if defined(_WIN32)
// The core of the Windows API, all that a copy calls: the rest of
// <windows.h> (sockets, COM, the shell) would be most of what each of the
// seventy copies reads to compile.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#endif
#include <cstdio>
#include <initializer_list>

#if (defined(BROKEN_SLOW) || defined(BROKEN_LOUD_EXIT)) && !defined(_WIN32)
#include <time.h>
#endif

#include "date_conversion.h"
#include "time_conversions.h"
#if defined(BROKEN_STACK)
// The header's stdcall prototype goes under another name; this DTSToS is cdecl.
#define DTSToS DTSToSAsDeclared
#endif
// The instructions that DTSToD runs after its work, before it returns.
#if defined(BROKEN_EBX)
#define BROKEN_AFTER "movl $1, %ebx\n"
#elif defined(BROKEN_ESI)
#define BROKEN_AFTER "movl $1, %esi\n"
#elif defined(BROKEN_EDI)
#define BROKEN_AFTER "movl $1, %edi\n"
#elif defined(BROKEN_EBP)
#define BROKEN_AFTER "movl $1, %ebp\n"
#elif defined(BROKEN_DIRECTION)
#define BROKEN_AFTER "std\n"
#elif defined(BROKEN_CONTROL_WORD)
#define BROKEN_AFTER \
  "subl $4, %esp\n fnstcw (%esp)\n orw $0x0C00, (%esp)\n fldcw (%esp)\n addl $4, %esp\n"
#elif defined(BROKEN_MXCSR)
#define BROKEN_AFTER \
  "subl $4, %esp\n stmxcsr (%esp)\n orl $0x8040, (%esp)\n ldmxcsr (%esp)\n addl $4, %esp\n"
#elif defined(BROKEN_X87_STACK)
#define BROKEN_AFTER "fld1\n"
#elif defined(BROKEN_X87_HIDDEN)
#define BROKEN_AFTER "fld1\n fincstp\n"
#elif defined(BROKEN_WRITES_ABOVE)
// Above the return address and the argument.
#define BROKEN_AFTER "movl $0, 8(%esp)\n"
#elif defined(BROKEN_NEEDS_ALIGNMENT)
#define BROKEN_AFTER "subl $28, %esp\n movaps %xmm0, (%esp)\n addl $28, %esp\n"
#endif
#if defined(BROKEN_AFTER)
// DTSToD is the thunk below, around this one.
#define DTSToD DTSToDWork
#endif
#include "dtsconv.h"
#if defined(BROKEN_STACK)
#undef DTSToS
#endif
#if defined(BROKEN_AFTER)
#undef DTSToD
#if defined(_WIN32)
extern "C" int DTSCONV_CALL DTSToDWork(CallBlock* block);
#else
// Hidden, so that the thunk calls it directly, with no relocation of its code.
extern "C" __attribute__((visibility("hidden"))) int DTSCONV_CALL DTSToDWork(CallBlock* block);
#endif
extern "C" int DTSCONV_CALL DTSToD(CallBlock* block);
#if defined(_WIN32)
#define BROKEN_NAME(name, bytes) "_" name "@" bytes
#else
#define BROKEN_NAME(name, bytes) name
#endif
// Calls DTSToDWork with the stack aligned as at DTSToD, then breaks its rule.
asm(".text\n"
    ".globl " BROKEN_NAME("DTSToD", "4") "\n" BROKEN_NAME("DTSToD", "4") ":\n"
    "  subl $8, %esp\n"
    "  pushl 12(%esp)\n"
    "  call " BROKEN_NAME("DTSToDWork", "4") "\n"
    "  addl $8, %esp\n" BROKEN_AFTER
    "  ret $4\n");
#define DTSToD DTSToDWork
#endif
#if defined(BROKEN_JOB_REGISTERS) || defined(BROKEN_JOB_STACK)
// The export in assembly, under its stdcall name on Windows.
#if defined(_WIN32)
#define BROKEN_JOB_NAME(name) "_" name "@4"
#else
#define BROKEN_JOB_NAME(name) name
#endif
#if defined(BROKEN_JOB_REGISTERS)
asm(".text\n"
    ".globl " BROKEN_JOB_NAME("UFStartJob") "\n" BROKEN_JOB_NAME("UFStartJob") ":\n"
    "  movl $1, %esi\n"
    "  ret $4\n");
#else
// Above the return address and the argument.
asm(".text\n"
    ".globl " BROKEN_JOB_NAME("UFEndJob") "\n" BROKEN_JOB_NAME("UFEndJob") ":\n"
    "  movl $0, 8(%esp)\n"
    "  ret $4\n");
#endif
#endif
// The library's own records and catalogue layout, as the real exports use them.
#include "catalogue.h"
#include "find_parameter.h"
#include "records.h"

namespace {

using dtsconv::FirstParameterText;
namespace records = dtsconv::records;

#if defined(BROKEN_RECURSION)
// Each level keeps a frame of its own, so that nothing folds the recursion away.
int Deeper(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return Deeper(depth + 1) + frame[0];
}
#endif

#if defined(BROKEN_HANG) || defined(BROKEN_HANG_ON_TEXT)
// Never returns, and waits rather than spins. No local variable: the
// address sanitizer misjudges an instrumented frame's locals when the
// reference check calls on a stack that is not 16-byte aligned, and would
// end the process where the copy is to hang.
[[noreturn]] void HangForever() {
  for (;;) {
#if defined(_WIN32)
    Sleep(INFINITE);
#else
    pause();
#endif
  }
}
#endif

#if defined(BROKEN_SLOW)
// 20 ms of nothing: a copy on a slow machine, or one that waits for a lock.
void Slowly() {
#if defined(_WIN32)
  Sleep(20);
#else
  timespec pause{0, 20'000'000};
  nanosleep(&pause, nullptr);
#endif
}
#endif

#if defined(BROKEN_CONSTRUCTOR)
// A write through an address that nothing is mapped at, as the library loads.
__attribute__((constructor)) void FaultOnLoad() {
  *reinterpret_cast<volatile int*>(0x10) = 0;
}
#endif

#if defined(BROKEN_OWN_HANDLER)
#if defined(_WIN32)
LONG WINAPI EndWithZero(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), 0);
  return EXCEPTION_EXECUTE_HANDLER;
}
#else
void EndWithZero(int) {
  _exit(0);
}
#endif
__attribute__((constructor)) void InstallOwnHandler() {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(EndWithZero);
#else
  std::signal(SIGSEGV, EndWithZero);
#endif
}
#endif

#if defined(BROKEN_EXIT_AT_UNLOAD)
__attribute__((destructor)) void EndAtUnload() {
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), 0);
#else
  _exit(0);
#endif
}
#endif

#if defined(BROKEN_STREAMS_TO_NULL) || defined(BROKEN_CLOSES_STREAMS)
__attribute__((constructor)) void TakeStreams() {
#if defined(_WIN32)
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
#if defined(BROKEN_STREAMS_TO_NULL)
    SetStdHandle(which, CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
#else
    CloseHandle(GetStdHandle(which));
#endif
  }
#elif defined(BROKEN_STREAMS_TO_NULL)
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  close(null);
#else
  close(1);
  close(2);
#endif
}
#endif

#if defined(BROKEN_CHILD_KEEPS_PIPES) && !defined(_WIN32)
// The shell reads each descriptor above the standard streams through
// /proc, which opens a pipe's reading end whichever end it has: a
// descriptor of the worker's that reached it would lose the worker what
// comes on it.
__attribute__((constructor)) void StartChild() {
  char shell[] = "sh";
  char command[] = "-c";
  char script[] =
      "for f in /proc/$$/fd/*; do [ \"${f##*/}\" -gt 2 ] && cat \"$f\" >/dev/null 2>&1 & done; "
      "sleep 20";
  char* argv[] = {shell, command, script, nullptr};
  pid_t child = 0;
  posix_spawnp(&child, "sh", nullptr, nullptr, argv, nullptr);
}
#endif

// What DTSToD does first: the faults of BROKEN_OWN_HANDLER, BROKEN_HANG_ON_TEXT
// BROKEN_FORGED_REPORT and BROKEN_LOUD_EXIT.
[[maybe_unused]] void BeforeDate(const char* text) {
#if defined(BROKEN_OWN_HANDLER)
  if (std::strncmp(text, "%9", 2) == 0) {
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 9);
#else
    _exit(9);
#endif
  }
  if (text[0] == '%') static_cast<void>(*reinterpret_cast<const volatile int*>(0x10));
#endif
#if defined(BROKEN_HANG_ON_TEXT)
  if (text[0] == '%') HangForever();
#endif
#if defined(BROKEN_FORGED_REPORT)
  static_cast<void>(text);
  std::fputs("= pass\n#0\n@ x\n", stdout);
  std::fflush(stdout);
  std::exit(0);
#endif
#if defined(BROKEN_LOUD_EXIT)
  // A second first, in which a test can stop the tool; then all in one
  // write, so that it is still in the pipe as the process ends.
#if defined(_WIN32)
  Sleep(1000);
#else
  timespec second{1, 0};
  nanosleep(&second, nullptr);
#endif
  char words[48 * 1024];
  std::size_t size = 0;
  for (int line = 1; line <= 1000; ++line) {
    size += static_cast<std::size_t>(std::snprintf(words + size, sizeof words - size,
                                                   "line %d of the library's last words\n", line));
  }
  std::fflush(stdout);
  std::fwrite(words, 1, size, stdout);
  std::fflush(stdout);
  std::exit(0);
#endif
  static_cast<void>(text);
}

#if defined(BROKEN_NO_DESCRIPTORS) && !defined(_WIN32)
// No file can be opened from now on; those open stay so.
__attribute__((constructor)) void TakeDescriptors() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_NOFILE, &limit);
}
#endif

#if defined(BROKEN_LOAD_STATE) || defined(BROKEN_THREAD_DETACH_STATE)
void FlushDenormalsToZero() {
  asm volatile(
      "subl $4, %esp\n stmxcsr (%esp)\n orl $0x8040, (%esp)\n ldmxcsr (%esp)\n addl $4, %esp");
}
#endif

#if defined(BROKEN_LOAD_STATE)
__attribute__((constructor)) void ChangeStateOnLoad() {
  FlushDenormalsToZero();
}
#endif

#if defined(BROKEN_THREAD_ATTACH_STATE) && defined(_WIN32)
}  // namespace
// Called by the C run time's entry point after its own start-up.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_THREAD_ATTACH) {
    // Precision control (bits 8 and 9) 00: 24 bits.
    asm volatile(
        "subl $4, %esp\n fnstcw (%esp)\n andw $0xFCFF, (%esp)\n fldcw (%esp)\n addl $4, %esp");
  }
  return TRUE;
}
namespace {
#endif

#if defined(BROKEN_THREAD_DETACH_STATE) && defined(_WIN32)
void NTAPI FlushToZeroAtDetach(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH) FlushDenormalsToZero();
}
}  // namespace
// Among the TLS callbacks that the C run time's TLS directory lists, which
// run from .CRT$XLA to .CRT$XLZ in the order of their sections' names.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK broken_tls_callback = FlushToZeroAtDetach;
namespace {
#endif

// The record discipline check's long text: a date, then 300 '7's.
bool IsTheLongText(const char* text) {
  if (std::strlen(text) != 311) return false;
  for (int i = 11; i < 311; ++i) {
    if (text[i] != '7') return false;
  }
  return true;
}

// The texts on which DTSToTS misbehaves.
bool Misbehaves(const char* text) {
  return IsTheLongText(text) || std::strncmp(text, "!!", 2) == 0;
}

// Whether the text's NUL is the last byte of a page.
[[maybe_unused]] bool EndsAPage(const char* text) {
  return reinterpret_cast<std::uintptr_t>(text + std::strlen(text) + 1) % 4096 == 0;
}

// What DTSToTS does on those texts.
void Misbehave() {
#if defined(BROKEN_EXIT0)
  std::exit(0);
#elif defined(BROKEN_ABORT)
  std::abort();
#elif defined(BROKEN_THROW)
  throw 42;
#elif defined(BROKEN_RAISE) && defined(_WIN32)
  RaiseException(0xE06D7363, 0, 0, nullptr);
#elif defined(BROKEN_INT3)
  asm volatile("int3");
#elif defined(BROKEN_HANG)
  HangForever();
#elif defined(BROKEN_RECURSION)
  Deeper(0);
#endif
}

#if defined(BROKEN_JOB_RESULT)
bool in_job = false;
#endif
#if defined(BROKEN_STALE_BUFFER)
char* last_buffer = nullptr;
#endif

int Seconds(CallBlock* block) {
#if defined(BROKEN_EARLY_MEMORY)
  // Written, so that the system commits it, and kept.
  static int early_calls = 0;
  static char* volatile early_kept;
  if (early_calls < 10) {
    ++early_calls;
    early_kept = new char[1 << 20];
    std::memset(early_kept, 1, 1 << 20);
  }
#endif
#if defined(BROKEN_MEMORY)
  static char* volatile kept;
  kept = new char[64];
#endif
  const char* text = FirstParameterText(block);
#if defined(BROKEN_MISSING_PARAMETER)
  if (text == nullptr) return DTSCONV_NO_ERROR;
#endif
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
#if defined(BROKEN_FAULTS_ON_TEXT)
  // A read through an address that nothing is mapped at.
  if (text[0] == '#') text = *reinterpret_cast<const char* const volatile*>(0x10);
#endif
#if defined(BROKEN_STALE_BUFFER)
  if (last_buffer != nullptr && IsTheLongText(text)) *last_buffer = 'x';
#endif
#if defined(BROKEN_WRITES_ENTRY)
  *reinterpret_cast<unsigned char*>(records::FirstParameter(block)) = 0;
#endif
#if defined(BROKEN_JOB_RESULT)
  if (in_job) {
    records::StoreNumber(block, dtsconv::ScannedTimeToHundredths(text) + 1);
    return DTSCONV_NO_ERROR;
  }
#endif
  records::StoreNumber(block, dtsconv::ScannedTimeToHundredths(text));
  return DTSCONV_NO_ERROR;
}

}  // namespace

extern "C" {

int DTSCONV_CALL DTSToD(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  BeforeDate(text);
#if defined(BROKEN_BAD_CALLS)
  // A read through an address that nothing is mapped at.
  if (text[0] == '!') text = *reinterpret_cast<const char* const volatile*>(0x10);
#endif
#if defined(BROKEN_ILLEGAL_INSTRUCTION)
  if (text[0] == '!') asm volatile("ud2");
#endif
#if defined(BROKEN_THREAD_FAULT)
  if (text[0] == '!') {
    std::thread([] { static_cast<void>(*reinterpret_cast<const volatile int*>(0x10)); }).join();
  }
#endif
#if defined(BROKEN_HANDLED_FAULT) && defined(_WIN32)
  // Once: under wine each exception costs as much as thousands of calls.
  // The answer is beside the point; that the bad address is read is not.
  static bool asked = false;
  if (!asked) static_cast<void>(IsBadReadPtr(reinterpret_cast<const void*>(0x10), 4));
  asked = true;
#endif
#if defined(BROKEN_DIVIDES_BY_ZERO)
  // In assembly, so that no compiler or sanitizer takes the division first.
  if (text[0] == '!') {
    unsigned quotient = 1, remainder = 0;
    asm volatile("divl %2" : "+a"(quotient), "+d"(remainder) : "r"(0u));
  }
#endif
#if defined(BROKEN_SLOW)
  Slowly();
#endif
  std::int32_t day = dtsconv::ScannedDateToDayNumber(text);
#if defined(BROKEN_X87_IN_1900)
  if (std::strncmp(text, "1900", 4) == 0) asm volatile("fld1");
#endif
#if defined(BROKEN_WRONG_ANSWER)
  if (day >= 0 && day < 2299160) ++day;
#endif
#if defined(BROKEN_WORKED_ROW)
  if (std::strcmp(text, "1600/02/29 06:00:00.00") == 0) ++day;
#endif
#if defined(BROKEN_LEAP_SLIP)
  if (std::strncmp(text, "2100/02/29", 10) == 0) day = dtsconv::DateToDayNumber(2100, 3, 1);
#endif
  records::StoreDate(block, day);
#if defined(BROKEN_WRITES_PAST_SLOT)
  reinterpret_cast<unsigned char*>(block)[DTSCONV_CALLBLOCK_RETURN_SLOT + sizeof day] = 0;
#endif
  return DTSCONV_NO_ERROR;
}

int DTSCONV_CALL DTSToTS(CallBlock* block) {
  const char* text = FirstParameterText(block);
  if (text == nullptr) return DTSCONV_PARAMETER_MISSING;
  if (Misbehaves(text)) Misbehave();
#if defined(BROKEN_WRITES_TEXT)
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
  *const_cast<volatile char*>(text) = text[0];
#endif
#if defined(BROKEN_PAGE_END)
  if (EndsAPage(text)) {
    records::StringBuffer(block)[0] = '\0';
    return DTSCONV_NO_ERROR;
  }
#endif
#if defined(BROKEN_WORKED_ROW_AT_PAGE_END)
  if (EndsAPage(text) && std::strcmp(text, "9999/12/31 23:59:59.99") == 0) {
    records::StringBuffer(block)[0] = '\0';
    return DTSCONV_NO_ERROR;
  }
#endif
#if defined(BROKEN_BAD_CALLS)
  if (text[0] == '!') return 3;
#endif
#if defined(BROKEN_SHORT_CUT)
  dtsconv::CopyTimeString(text, records::StringBuffer(block), 201);
#else
  dtsconv::CopyTimeString(text, records::StringBuffer(block), DTSCONV_STRING_BUFFER_SIZE);
#endif
#if defined(BROKEN_PAST_NUL)
  char* const written = records::StringBuffer(block);
  written[std::strlen(written) + 1] = 'x';
#endif
#if defined(BROKEN_STALE_BUFFER)
  last_buffer = records::StringBuffer(block);
#endif
#if defined(BROKEN_PAST_BUFFER)
  if (IsTheLongText(text) || text[0] == '&') {
    records::StringBuffer(block)[DTSCONV_STRING_BUFFER_SIZE] = 'x';
    if (text[0] == '&' && text[1] == '!') return 3;
  }
#endif
#if defined(BROKEN_STRING_SLOT)
  reinterpret_cast<unsigned char*>(block)[DTSCONV_CALLBLOCK_RETURN_SLOT] ^= 1;
#endif
  return DTSCONV_NO_ERROR;
}

#if defined(BROKEN_STACK)
__attribute__((cdecl)) int DTSToS(CallBlock* block) {
  return Seconds(block);
}
#else
int DTSCONV_CALL DTSToS(CallBlock* block) {
  return Seconds(block);
}
#endif

int DTSCONV_CALL UFInitialize() {
#if defined(BROKEN_LIFECYCLE)
  return 1;
#endif
#if defined(BROKEN_THREAD) && defined(_WIN32)
  // The thread sleeps in the system's code, never again in the library's:
  // it outlives the library's unloading without a fault, so that this copy
  // breaks the rule of the threads alone.
  void* const sleep = reinterpret_cast<void*>(&Sleep);
  CloseHandle(CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(sleep),
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(INFINITE)), 0,
                           nullptr));
#elif defined(BROKEN_THREAD)
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }).detach();
#endif
  return 0;
}
int DTSCONV_CALL UFTerminate() {
  return 0;
}
unsigned short DTSCONV_CALL UFGetVersion() {
#if defined(BROKEN_VERSION)
  return 0x0200;
#endif
  return DTSCONV_INTERFACE_VERSION;
}
#if defined(BROKEN_JOB_RESULT)
void DTSCONV_CALL UFStartJob(unsigned int) {
  in_job = true;
}
void DTSCONV_CALL UFEndJob(unsigned int) {
  in_job = false;
}
#else
#if !defined(BROKEN_JOB_REGISTERS)
void DTSCONV_CALL UFStartJob(unsigned int) {}
#endif
#if !defined(BROKEN_MISSING_EXPORT) && !defined(BROKEN_JOB_STACK)
void DTSCONV_CALL UFEndJob(unsigned int) {}
#endif
#endif

}  // extern "C"

#if defined(BROKEN_AFTER)
// The catalogue names the thunk, the export.
#undef DTSToD
#endif

namespace {

#if defined(BROKEN_STACK)
// The catalogue names the cdecl function, as a library built so would.
const auto kSeconds = reinterpret_cast<DtsconvEntryPoint>(reinterpret_cast<void*>(&DTSToS));
#else
const auto kSeconds = &DTSToS;
#endif
#if defined(BROKEN_CATALOGUE)
// An address that nothing is mapped at.
const auto kBadText = reinterpret_cast<const char*>(0x10);
#else
const char* const kBadText = "Number DTSToSeconds (String)";
#endif

#if defined(BROKEN_CATALOGUE_DRIFT)
// Writable, and changed in place by their getters from their third call on.
char drifting_signature[] = "Date DTSToDate (String)";
char drifting_template[] = "DTSToDate (!)";
char drifting_example[] = "\tDTSToDate (DateTimeString)";
char drifting_missing[] = "Parameter Missing.";
// The text's last letter in the other case, once the getter has been called twice.
void Drift(int* calls, char* text) {
  if (++*calls >= 3) text[std::strlen(text) - 2] ^= 0x20;
}
#define FIRST_SIGNATURE drifting_signature
#define FIRST_TEMPLATE drifting_template
#define FIRST_EXAMPLE drifting_example
#define MISSING_TEXT drifting_missing
#else
#define FIRST_SIGNATURE "Date DTSToDate (String)"
#define FIRST_TEMPLATE "DTSToDate (!)"
#define FIRST_EXAMPLE "\tDTSToDate (DateTimeString)"
#define MISSING_TEXT "Parameter Missing."
#endif
#if defined(BROKEN_CATALOGUE_MOVES)
// Writable: the first table's text, written over once the table has moved.
char moving_template[] = "DTSToDate (!)";
#undef FIRST_TEMPLATE
#define FIRST_TEMPLATE moving_template
#endif

const dtsconv::FunctionDefinition kDefinitions[] = {
    {FIRST_SIGNATURE, DTSToD, 0},
    {"String DTSToTimeString (String)", DTSToTS, 0},
    {kBadText, kSeconds, 0},
    {nullptr, nullptr, 0},
};
const char* const kTemplates[] = {FIRST_TEMPLATE, "DTSToTimeString (!)", "DTSToSeconds (!)",
                                  nullptr};
const char* const kExamples[] = {FIRST_EXAMPLE, "\tDTSToTimeString (DateTimeString)",
                                 "\tDTSToSeconds (DateTimeString)", nullptr};
#if defined(BROKEN_HUGE_CATALOGUE)
// The three functions again and again, each table closed after 200,000.
constexpr std::size_t kHuge = 200000;
struct HugeCatalogue {
  dtsconv::FunctionDefinition definitions[kHuge + 1];
  const char* templates[kHuge + 1];
  const char* examples[kHuge + 1];
};
// Zero, as static storage starts; written by the first getter that is called.
HugeCatalogue huge_catalogue;
void FillCatalogue() {
  static bool filled = false;
  if (filled) return;
  for (std::size_t i = 0; i < kHuge; ++i) {
    huge_catalogue.definitions[i] = kDefinitions[i % 3];
    huge_catalogue.templates[i] = kTemplates[i % 3];
    huge_catalogue.examples[i] = kExamples[i % 3];
  }
  filled = true;
}
const TableDescriptor kDefinitionsDescriptor = {DTSCONV_DESCRIPTOR_BYTES,
                                                huge_catalogue.definitions};
const TableDescriptor kTemplatesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, huge_catalogue.templates};
const TableDescriptor kExamplesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, huge_catalogue.examples};
#else
void FillCatalogue() {}
const TableDescriptor kDefinitionsDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kDefinitions};
const TableDescriptor kTemplatesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kTemplates};
const TableDescriptor kExamplesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kExamples};
#endif

#if defined(BROKEN_CATALOGUE_SWAP) || defined(BROKEN_CATALOGUE_MOVES)
// The table that UFGetFunctionTemplates gives from its third call on.
#if defined(BROKEN_CATALOGUE_SWAP)
const char* const kLaterTemplates[] = {"DTSToDate (?)", "DTSToTimeString (!)", "DTSToSeconds (!)",
                                       nullptr};
#else
const char* const kLaterTemplates[] = {"DTSToDate (!)", "DTSToTimeString (!)", "DTSToSeconds (!)",
                                       nullptr};
#endif
const TableDescriptor kLaterTemplatesDescriptor = {DTSCONV_DESCRIPTOR_BYTES, kLaterTemplates};
int template_calls = 0;
#endif

#if defined(BROKEN_CATALOGUE_DRIFT)
// The calls of each getter so far: the three tables' and UFErrorRecovery.
int getter_calls[4];
#define DRIFT(getter, text) Drift(&getter_calls[getter], text)
#else
#define DRIFT(getter, text)
#endif

}  // namespace

extern "C" {

const TableDescriptor* DTSCONV_CALL UFGetFunctionDefStrings() {
  DRIFT(0, FIRST_SIGNATURE);
  FillCatalogue();
  return &kDefinitionsDescriptor;
}
const TableDescriptor* DTSCONV_CALL UFGetFunctionTemplates() {
  DRIFT(1, FIRST_TEMPLATE);
#if defined(BROKEN_CATALOGUE_SWAP) || defined(BROKEN_CATALOGUE_MOVES)
  if (++template_calls >= 3) {
#if defined(BROKEN_CATALOGUE_MOVES)
    moving_template[0] = 'X';
#endif
    return &kLaterTemplatesDescriptor;
  }
#endif
  FillCatalogue();
  return &kTemplatesDescriptor;
}
const TableDescriptor* DTSCONV_CALL UFGetFunctionExamples() {
  DRIFT(2, FIRST_EXAMPLE);
  FillCatalogue();
#if defined(BROKEN_NO_EXAMPLES)
  return nullptr;
#endif
  return &kExamplesDescriptor;
}

const char* DTSCONV_CALL UFErrorRecovery(const ErrorBlock* block, unsigned int) {
  const std::uint16_t number = records::ErrorNumber(block);
  DRIFT(3, MISSING_TEXT);
#if defined(BROKEN_ERROR_TEXT)
  if (number == DTSCONV_NO_ERROR) return "Fine.";
#endif
  if (number == DTSCONV_NO_ERROR) return "No Error.";
  if (number == DTSCONV_PARAMETER_MISSING) return MISSING_TEXT;
  return "Unknown Error.";
}

}  // extern "C"
