// dtshost.cpp -- load dtsconv, read its catalogue, evaluate its functions.
//
// A host as a user or an administrator runs it: to see what the library
// offers (--list), and to check DateTimeStrings, given as arguments or a
// column of them on standard input, against all three functions or one.
// Rows are written as they are evaluated, so that any number of lines is
// checked in the same memory. The process that writes the output and the
// exit status never loads the library: each mode that needs it runs in a
// worker (library_modes.h, library_check.h), this program again.
#include <csignal>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "dtsconv_version.h"
#include "fault_guard.h"
#include "library_check.h"
#include "library_modes.h"
#include "output_stream.h"
#include "process_counts.h"
#include "system_text.h"
#include "tool_messages.h"
#include "tool_options.h"
#include "worker_channel.h"
#include "worker_process.h"

namespace {

// A write that fails ends the tool at once: nothing that follows could be seen.
[[noreturn]] void WriteFailed(unsigned long error) {
  dtshost::Complain("cannot write standard output: " +
                    (error == 0 ? std::string("nothing was written") : host::SystemReason(error)));
  std::exit(dtshost::kExitWrite);
}

// --help or --version.
int PrintAbout(const dtshost::ToolOptions& options, dtshost::OutputStream* out) {
  out->WriteLines(options.help ? std::string(dtshost::ToolUsage())
                               : std::string("dtshost ") + DTSCONV_VERSION_TEXT + "\n");
  out->Flush();
  return dtshost::kExitOk;
}

int Run(const std::vector<std::string>& arguments) {
  dtshost::OutputStream out(1, WriteFailed);

  dtshost::ToolOptions options;
  std::string error;
  if (!dtshost::ParseToolOptions(arguments, &options, &error)) return dtshost::UsageError(error);
  if (options.help || options.version) return PrintAbout(options, &out);
  const unsigned seconds =
      options.time_limit == 0 ? dtshost::kDefaultTimeLimit : options.time_limit;
  dtshost::StopWorkersOnSignal();
  const int status =
      options.check
          ? dtshost::CheckLibrary(options.dll, seconds, &out)
          : dtshost::RunModeInWorker(
                std::vector<std::string>(arguments.begin() + 1, arguments.end()), seconds, &out);
  // Asked to stop: what was written is out, and the signal ends the tool.
  dtshost::StopAsAsked();
  return status;
}

// A worker: "--worker HANDLES COMMAND ARGUMENTS...", as the tool starts it.
int RunAsWorker(const std::vector<std::string>& arguments) {
  const std::size_t threads_before = dtshost::ThreadCount();
#if defined(__SANITIZE_ADDRESS__)
  // The sanitized worker looks for leaks now, before the library loads,
  // and so not again at its end: that check needs to read /proc, which a
  // library may take from the process, and what a library still holds
  // when the process ends is no leak of the tool's.
  __lsan_do_leak_check();
#endif
  // The worker's own reporters first: the fault reporter passes on to them
  // what is not a fault of the library.
  dtshost::InstallWorkerReporters();
  host::InstallFaultReporter(dtshost::kExitFault);
  if (!dtshost::BecomeWorker(arguments[2])) {
    return dtshost::UsageError(std::string(dtshost::kWorkerProcessOption) +
                               " is for dtshost itself");
  }
  host::SendStandardErrorWith(dtshost::SendMessageLines);
  const std::vector<std::string> rest(arguments.begin() + 4, arguments.end());
  if (arguments[3] == dtshost::kCheckCommand) {
    return dtshost::CloseWorker(dtshost::RunCheckWorker(rest, threads_before));
  }
  std::vector<std::string> tool_arguments = {arguments[0]};
  tool_arguments.insert(tool_arguments.end(), rest.begin(), rest.end());
  if (arguments[3] == dtshost::kModesCommand) {
    return dtshost::CloseWorker(dtshost::RunModesWorker(tool_arguments));
  }
  return dtshost::CloseWorker(
      dtshost::UsageError(std::string(dtshost::kWorkerProcessOption) + " is for dtshost itself"));
}

int Main(const std::vector<std::string>& arguments) {
#if defined(SIGPIPE)
  // A closed pipe is a write error like any other, reported with its status.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
  if (arguments.size() >= 4 && arguments[1] == dtshost::kWorkerProcessOption) {
    return RunAsWorker(arguments);
  }
  // The tool calls no library, but its handler still gives a signal sent
  // to it the system's own action, as a sanitizer's handler would not.
  host::InstallFaultReporter(dtshost::kExitFault);
  try {
    return Run(arguments);
  } catch (const std::bad_alloc&) {
    // Without a std::string, which could need memory of its own.
    host::WriteStandardError("dtshost: not enough memory\n");
    return dtshost::kExitMemory;
  }
}

}  // namespace

#if defined(_WIN32)
// The wide command line, so that a path in any language arrives whole.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(host::Utf8FromWide(argv[i]));
  return Main(arguments);
}
#else
int main(int argc, char** argv) {
  return Main(std::vector<std::string>(argv, argv + argc));
}
#endif
