// fault_guard.cpp -- the fault handler on Windows and on Linux.
#include "fault_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <initializer_list>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace host {

// The handlers are given no context of the caller's: what they read and
// write is global.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
const char* volatile running_export = nullptr;

namespace {

// The tool's state for its one thread: where a guarded run resumes after
// a fault, and the exit status of any other fault.
int fault_status = 1;
#if defined(_WIN32)
void* resume_point[5];  // for __builtin_setjmp
#else
sigjmp_buf resume_point;
#endif
volatile bool guarded = false;
FaultEpilogue volatile fault_epilogue = nullptr;
void* volatile fault_epilogue_context = nullptr;
const char* volatile guarded_fault = nullptr;  // what ended a guarded run
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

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

// "dtshost: PLACE: the library faulted (WHAT) in EXPORT\n", built without
// the C library; without "PLACE: " when `place` is nullptr.
std::size_t FaultMessage(char* message, std::size_t size, const char* place, const char* what) {
  std::size_t used = Append(message, 0, size, "dtshost: ");
  if (place != nullptr) {
    used = Append(message, used, size, place);
    used = Append(message, used, size, ": ");
  }
  used = Append(message, used, size, "the library faulted (");
  used = Append(message, used, size, what);
  used = Append(message, used, size, ") in ");
  used = Append(message, used, size, running_export);
#if defined(_WIN32)
  used = Append(message, used, size, "\r");
#endif
  return Append(message, used, size, "\n");
}

#if defined(_WIN32)

// Where a guarded run's faulting thread goes on, on its own stack.
[[noreturn]] void ResumeGuarded() {
  __builtin_longjmp(resume_point, 1);
}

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

// A vectored handler sees every exception first, those that the system's
// own code raises and handles included: only a fault while an export is
// named is the library's.
LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  const char* what = FaultName(code);
  if (what == nullptr || running_export == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  if (guarded && code != EXCEPTION_STACK_OVERFLOW) {
    guarded = false;
    guarded_fault = what;
    exception->ContextRecord->Eip = reinterpret_cast<DWORD>(&ResumeGuarded);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  const char* place = code == EXCEPTION_STACK_OVERFLOW ? nullptr : RunEpilogue();
  char message[256];
  const std::size_t length = FaultMessage(message, sizeof message, place, what);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(length), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(fault_status));
  return EXCEPTION_CONTINUE_SEARCH;
}

#else

void OnSignal(int signal, siginfo_t*, void*) {
  if (running_export == nullptr) {
    // Not the library's: the fault comes again, with the system's own action.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    return;
  }
  const char* what = signal == SIGSEGV  ? "access violation"
                     : signal == SIGBUS ? "bus error"
                     : signal == SIGILL ? "illegal instruction"
                                        : "arithmetic fault";
  if (guarded) {
    guarded = false;
    guarded_fault = what;
    siglongjmp(resume_point, 1);
  }
  const char* place = RunEpilogue();
  char message[256];
  const std::size_t length = FaultMessage(message, sizeof message, place, what);
  if (write(2, message, length) < 0) {
    // Nothing more can be said.
  }
  _exit(fault_status);
}

#endif

}  // namespace

void InstallFaultReporter(int exit_status) {
  fault_status = exit_status;
#if defined(_WIN32)
  AddVectoredExceptionHandler(1, OnException);
#else
  // A stack of its own for the handler, so that a library that overflows
  // the stack is reported as faulting too.
  alignas(16) static char handler_stack[64 * 1024];
  stack_t alternate = {};
  alternate.ss_sp = handler_stack;
  alternate.ss_size = sizeof handler_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = OnSignal;
  // SA_NODEFER: after a guarded fault the signal is not left blocked.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
#endif
}

void OnFaultThatEnds(FaultEpilogue before_message, void* context) {
  fault_epilogue = nullptr;
  fault_epilogue_context = context;
  fault_epilogue = before_message;
}

void ReportBrokenCall(const std::string& rules, const char* text) {
  // The rows finished before the call go out first, as before a fault.
  const char* place = RunEpilogue();
  std::string message =
      "dtshost: " + (place == nullptr ? std::string() : place + std::string(": ")) +
      "the library broke the calling convention (" + rules + ") in " +
      (running_export == nullptr ? "an export" : running_export);
  if (text != nullptr) message += std::string(" on \"") + text + '"';
#if defined(_WIN32)
  message += '\r';
#endif
  message += '\n';
#if defined(_WIN32)
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
            &written, nullptr);
  ExitProcess(static_cast<UINT>(fault_status));
#else
  if (write(2, message.data(), message.size()) < 0) {
    // Nothing more can be said.
  }
  _exit(fault_status);
#endif
}

bool RunGuarded(void (*body)(void* context), void* context, const char** what, const char** where) {
#if defined(_WIN32)
  const bool faulted = __builtin_setjmp(resume_point) != 0;
#else
  const bool faulted = sigsetjmp(resume_point, 0) != 0;
#endif
  if (faulted) {
    *what = guarded_fault;
    *where = running_export;
    running_export = nullptr;
    return false;
  }
  guarded = true;
  body(context);
  guarded = false;
  // A run that returns early while it reads what an export gave names no
  // export after it, as one that faulted does not.
  running_export = nullptr;
  return true;
}

}  // namespace host
