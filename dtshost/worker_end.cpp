// worker_end.cpp -- how a worker ended, in words: signals, exception codes, time-outs.
#include <string>

#include "reference_check.h"
#include "system_text.h"
#include "worker_process.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace dtshost {

using host::SystemReason;

const char* SignalName(unsigned long signal) {
#if defined(_WIN32)
  (void)signal;
  return nullptr;
#else
  switch (signal) {
    case SIGABRT:
      return "SIGABRT";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGTRAP:
      return "SIGTRAP, a breakpoint";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    default:
      return nullptr;
  }
#endif
}

std::string EndedOnText(const WorkerEnd& end) {
  if (end.running.empty()) return {};
  if (end.place != 0) return " on \"" + end.text + '"';
  if (end.reference_text != 0) return " on " + ReferenceTextNamed(end.reference_text);
  return {};
}

std::string DescribeEnd(const WorkerEnd& end, const std::string& who, const std::string& raised,
                        const std::string& message, unsigned seconds) {
  switch (end.how) {
    case WorkerEnd::How::kNotStarted:
      return "the worker process could not be started: " + SystemReason(end.code);
    case WorkerEnd::How::kTimedOut:
      return who + " did not return within " + std::to_string(seconds) + " s";
    case WorkerEnd::How::kOverran:
      return "the worker did not end within its time";
    case WorkerEnd::How::kStopped:
      return "dtshost was stopped";
    case WorkerEnd::How::kSignalled: {
      if (!raised.empty()) return who + " raised " + raised;
      if (!message.empty()) return message;
      const char* name = SignalName(end.code);
      return who + " ended the process with signal " + std::to_string(end.code) +
             (name == nullptr ? "" : std::string(" (") + name + ")");
    }
    case WorkerEnd::How::kExited:
      break;
  }
  if (!raised.empty()) return who + " raised " + raised;
  if (!message.empty()) return message;
#if defined(_WIN32)
  // The exit code of a process that an exception ended is its code.
  if (end.code >= 0x80000000) return who + " raised " + ExceptionText(end.code);
#endif
  return who + " ended the process with status " + std::to_string(end.code);
}

bool TerminateCalled(const std::string& library_output) {
  return library_output.rfind("terminate called", 0) == 0 ||
         library_output.find("\nterminate called") != std::string::npos;
}

std::string StepWords(std::uint32_t step, const std::string& running) {
  static const char* const kExports[] = {"DTSToD", "DTSToTS", "DTSToS"};
  switch (step) {
    case kStepLoading:
      return "loading the library";
    case kStepLoadingOther:
      return "loading the other copy";
    case kStepUnloading:
      return "unloading the library";
    case kStepCatalogue:
      return "the library";
    case kStepCall:
      return running.empty() ? "the check" : running;
    default:
      break;
  }
  if (step >= kStepFirstCopy && step < kStepSecondCopy) return kExports[step - kStepFirstCopy];
  if (step >= kStepSecondCopy && step < kStepSecondCopy + 3) {
    return std::string(kExports[step - kStepSecondCopy]) + " of the other copy";
  }
  return running.empty() ? "the library" : running;
}

std::string ExceptionText(unsigned long code) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "exception 0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 15];
  const char* name = ExceptionName(code);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

const char* ExceptionName(unsigned long code) {
  switch (code) {
    case 0xE06D7363:
      return "a C++ exception";
    case 0x80000003:
      return "a breakpoint";
    case 0xC0000005:
      return "an access violation";
    case 0xC000001D:
      return "an illegal instruction";
    case 0xC00000FD:
      return "a stack overflow";
    case 0xC0000094:
      return "a division by zero";
    case 0xC0000409:
      return "a fast fail";
    default:
      return nullptr;
  }
}

}  // namespace dtshost
