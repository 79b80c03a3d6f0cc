// fault_guard.cpp -- the fault handler on Windows and on Linux.
#include "fault_guard.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "escaped_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <ucontext.h>
#include <unistd.h>
#endif

namespace host {

// The handlers are given no context of the caller's: what they read and
// write is global.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
const char* volatile running_export = nullptr;
const char* volatile running_text = nullptr;
const char* watched_names[kWatchedNames] = {};

namespace {
CallWatch own_call_watch = {};
}  // namespace

CallWatch* call_watch = &own_call_watch;

namespace {

// The exit status of a fault, and the thread that calls the library.
int fault_status = 1;
#if defined(_WIN32)
DWORD main_thread = 0;
LPTOP_LEVEL_EXCEPTION_FILTER next_filter = nullptr;  // the one that was there before
#else
pid_t main_thread = 0;
#endif
FaultEpilogue volatile fault_epilogue = nullptr;
void* volatile fault_epilogue_context = nullptr;
FaultReportWriter volatile report_writer = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// The message, where it goes.
void WriteReport(const char* message, std::size_t size) {
  const FaultReportWriter writer = report_writer;
  if (writer != nullptr) {
    writer(message, size);
    return;
  }
#if defined(_WIN32)
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(size), &written, nullptr);
#else
  if (write(2, message, size) < 0) {
    // Nothing more can be said.
  }
#endif
}

// Appends `text` to `message` at `used`, within `size`; async-signal-safe.
std::size_t Append(char* message, std::size_t used, std::size_t size, const char* text) {
  while (*text != '\0' && used + 1 < size) message[used++] = *text++;
  return used;
}

// The epilogue's words, once: a fault in the epilogue itself finds none.
const char* RunEpilogue() {
  const FaultEpilogue epilogue = fault_epilogue;
  fault_epilogue = nullptr;
  return epilogue == nullptr ? nullptr : epilogue(fault_epilogue_context);
}

// Whether a write to `address` is one into the text given, its NUL
// included; async-signal-safe. It reads the text up to the address and
// never past it, and only within the longest text that the tool gives, so
// that a text whose NUL the library overwrote leads it nowhere else.
bool IntoTheText(const void* address) {
  constexpr std::uintptr_t kLongestText = 4096;
  const char* text = running_text;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto first = reinterpret_cast<std::uintptr_t>(text);
  if (text == nullptr || at < first || at - first > kLongestText) return false;
  for (std::uintptr_t i = 0; i < at - first; ++i) {
    if (text[i] == '\0') return false;
  }
  return true;
}

// What a write into the read-only text given is called in place of the
// fault's name.
constexpr char kWroteText[] = "a write into the text";

// "dtshost: PLACE: the library faulted (WHAT) in EXPORT\n", built without
// the C library; without "PLACE: " when `place` is nullptr. On a thread
// other than the main one, "... (WHAT) on a thread that it started". For
// kWroteText, "the library wrote into the DateTimeString that it was
// given, which is read-only, in EXPORT".
std::size_t FaultMessage(char* message, std::size_t size, const char* place, const char* what,
                         bool on_main_thread) {
  std::size_t used = Append(message, 0, size, "dtshost: ");
  if (place != nullptr) {
    used = Append(message, used, size, place);
    used = Append(message, used, size, ": ");
  }
  if (what == kWroteText && on_main_thread) {
    used = Append(message, used, size,
                  "the library wrote into the DateTimeString that it was given, which is "
                  "read-only, in ");
    used = Append(message, used, size, running_export);
#if defined(_WIN32)
    used = Append(message, used, size, "\r");
#endif
    return Append(message, used, size, "\n");
  }
  used = Append(message, used, size, "the library faulted (");
  used = Append(message, used, size, what == kWroteText ? "access violation" : what);
  if (on_main_thread) {
    used = Append(message, used, size, ") in ");
    used = Append(message, used, size, running_export);
  } else {
    used = Append(message, used, size, ") on a thread that it started");
  }
#if defined(_WIN32)
  used = Append(message, used, size, "\r");
#endif
  return Append(message, used, size, "\n");
}

#if defined(_WIN32)

const char* FaultName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page error";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "division by zero";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    default:
      return nullptr;
  }
}

// The filter sees only what no handler of the library's, nor of the
// system's, has handled: a fault that the library makes and handles itself
// never reaches it. What is not a fault of the library goes on to the
// filter that was there before.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  const DWORD code = record->ExceptionCode;
  const char* what = FaultName(code);
  // A write (1) to the address that follows it.
  if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
      record->ExceptionInformation[0] == 1 &&
      IntoTheText(reinterpret_cast<const void*>(record->ExceptionInformation[1]))) {
    what = kWroteText;
  }
  const bool on_main_thread = GetCurrentThreadId() == main_thread;
  if (what == nullptr || (on_main_thread && running_export == nullptr)) {
    return next_filter == nullptr ? EXCEPTION_CONTINUE_SEARCH : next_filter(exception);
  }
  const char* place = !on_main_thread || code == EXCEPTION_STACK_OVERFLOW ? nullptr : RunEpilogue();
  char message[256];
  const std::size_t length = FaultMessage(message, sizeof message, place, what, on_main_thread);
  WriteReport(message, length);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(fault_status));
  return EXCEPTION_EXECUTE_HANDLER;
}

#else

void OnSignal(int signal, siginfo_t* info, void* context) {
  // si_code <= 0: sent by a process (kill, sigqueue, raise), not a fault.
  const bool sent = info->si_code <= 0;
  const bool on_main_thread = gettid() == main_thread;
  if (sent || (on_main_thread && running_export == nullptr)) {
    // Not the library's: the system's own action, for a fault when it
    // comes again as the handler returns, for a signal sent at once.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (sent) static_cast<void>(raise(signal));
    return;
  }
  const char* what = signal == SIGSEGV  ? "access violation"
                     : signal == SIGBUS ? "bus error"
                     : signal == SIGILL ? "illegal instruction"
                                        : "arithmetic fault";
  // The page fault's error code tells a write (bit 1) from a read.
  constexpr greg_t kWrite = 2;
  const auto* machine = static_cast<const ucontext_t*>(context);
  if (signal == SIGSEGV && (machine->uc_mcontext.gregs[REG_ERR] & kWrite) != 0 &&
      IntoTheText(info->si_addr)) {
    what = kWroteText;
  }
  const char* place = on_main_thread ? RunEpilogue() : nullptr;
  char message[256];
  const std::size_t length = FaultMessage(message, sizeof message, place, what, on_main_thread);
  WriteReport(message, length);
  _exit(fault_status);
}

#endif

}  // namespace

void InstallFaultReporter(int exit_status) {
  fault_status = exit_status;
#if defined(_WIN32)
  main_thread = GetCurrentThreadId();
  // The filter runs on the stack of the thread that faulted: after a stack
  // overflow, in what the system keeps back for it, at least this much.
  ULONG kept_back = 32 * 1024;
  SetThreadStackGuarantee(&kept_back);
  next_filter = SetUnhandledExceptionFilter(OnUnhandledException);
#else
  main_thread = gettid();
  // A stack of its own for the handler, so that a library that overflows
  // the main thread's stack is reported as faulting too.
  alignas(16) static char handler_stack[64 * 1024];
  stack_t alternate = {};
  alternate.ss_sp = handler_stack;
  alternate.ss_size = sizeof handler_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = OnSignal;
  // SA_NODEFER: a fault in the epilogue, inside the handler, comes to the
  // handler again, which then gives the message alone, and a signal sent
  // is raised again at once.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
#endif
}

std::uint32_t NameInWatch(const char* name) {
  static std::size_t oldest = 0;
  const std::size_t entry = oldest;
  oldest = (oldest + 1) % kWatchedNames;
  char* const words = call_watch->names[entry];
  std::size_t i = 0;
  for (; name[i] != '\0' && i + 1 < sizeof call_watch->names[entry]; ++i) words[i] = name[i];
  words[i] = '\0';
  watched_names[entry] = name;
  return static_cast<std::uint32_t>(entry + 1);
}

void WriteFaultReportsWith(FaultReportWriter write) {
  report_writer = write;
}

void OnFaultThatEnds(FaultEpilogue before_message, void* context) {
  fault_epilogue = nullptr;
  fault_epilogue_context = context;
  fault_epilogue = before_message;
}

void ReportBadCall(const std::string& did, const char* text) {
  // The rows finished before the call go out first, as before a fault.
  const char* place = RunEpilogue();
  std::string message =
      "dtshost: " + (place == nullptr ? std::string() : place + std::string(": ")) +
      "the library " + did + " in " + (running_export == nullptr ? "an export" : running_export);
  if (text != nullptr) message += " on \"" + Escaped(text) + '"';
#if defined(_WIN32)
  message += '\r';
#endif
  message += '\n';
  WriteReport(message.data(), message.size());
#if defined(_WIN32)
  ExitProcess(static_cast<UINT>(fault_status));
#else
  _exit(fault_status);
#endif
}

}  // namespace host
