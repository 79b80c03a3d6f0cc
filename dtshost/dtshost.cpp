// dtshost.cpp -- load dtsconv, read its catalogue, evaluate its functions.
//
// A host as a user or an administrator runs it: to see what the library
// offers (--list), and to check DateTimeStrings, given as arguments or a
// column of them on standard input, against all three functions or one.
// Rows are written as they are evaluated, so that any number of lines is
// checked in the same memory.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_reader.h"
#include "compare_command.h"
#include "dtsconv_version.h"
#include "explain_command.h"
#include "fault_guard.h"
#include "input_lines.h"
#include "library_check.h"
#include "loaded_library.h"
#include "output_stream.h"
#include "result_table.h"
#include "row_evaluator.h"
#include "system_text.h"
#include "tool_options.h"
#include "worker_process.h"

namespace {

using host::CatalogueFunction;
using host::LoadedLibrary;

void Complain(const std::string& message) {
  host::WriteStandardError("dtshost: " + message + "\n");
}

int UsageError(const std::string& message) {
  Complain(message);
  host::WriteStandardError("Try 'dtshost --help' for more information.\n");
  return host::kExitUsage;
}

// A write that fails ends the tool at once: nothing that follows could be seen.
[[noreturn]] void WriteFailed(unsigned long error) {
  Complain("cannot write standard output: " +
           (error == 0 ? std::string("nothing was written") : host::SystemReason(error)));
  std::exit(host::kExitWrite);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The catalogue's function called `name`, or exported under `name`, in any
// case; nullptr when the catalogue knows no such function.
const CatalogueFunction* FunctionNamed(const std::vector<CatalogueFunction>& functions,
                                       const std::string& name) {
  for (const CatalogueFunction& f : functions) {
    if (SameName(f.name, name) || (!f.entry_name.empty() && SameName(f.entry_name, name))) {
      return &f;
    }
  }
  return nullptr;
}

std::string KnownNames(const std::vector<CatalogueFunction>& functions) {
  std::string names;
  for (const CatalogueFunction& f : functions) {
    names += (names.empty() ? "" : ", ") + f.name;
    if (!f.entry_name.empty()) names += " (entry point " + f.entry_name + ")";
  }
  return names;
}

// The functions that -f names, in their order, or all of them.
bool ChooseFunctions(const std::vector<CatalogueFunction>& functions,
                     const std::vector<std::string>& names,
                     std::vector<const CatalogueFunction*>* chosen, std::string* error) {
  for (const std::string& name : names) {
    const CatalogueFunction* f = FunctionNamed(functions, name);
    if (f == nullptr) {
      *error = "the catalogue has no function " + name + "; it has " + KnownNames(functions);
      return false;
    }
    chosen->push_back(f);
  }
  if (chosen->empty()) {
    for (const CatalogueFunction& f : functions) chosen->push_back(&f);
  }
  return true;
}

std::string InterfaceVersion(const LoadedLibrary& library) {
  host::RunningExport("UFGetVersion");
  const auto version =
      static_cast<std::uint16_t>(host::CallExport(library.Find("UFGetVersion"), nullptr, 0));
  host::RunningExport(nullptr);
  return host::InterfaceVersionText(version);
}

void ListCatalogue(const std::vector<CatalogueFunction>& functions, const LoadedLibrary& library,
                   bool csv, host::OutputStream* out) {
  if (!csv) {
    out->WriteLines(library.path() + ": interface version " + InterfaceVersion(library) + ", " +
                    std::to_string(functions.size()) + " functions\n\n");
  }
  host::TableWriter table({{"function"}, {"signature"}, {"template"}, {"example"}},
                          csv ? host::TableFormat::Csv : host::TableFormat::Aligned, out);
  for (const CatalogueFunction& f : functions) {
    // The example opens with a TAB that only separates it in the host's menus.
    const std::string_view example =
        std::string_view(f.example).substr(!f.example.empty() && f.example[0] == '\t');
    const std::string_view cells[] = {f.name, f.signature, f.template_text, example};
    table.AddRow(cells);
  }
  table.Finish();
}

// Says why a text cannot be read; out of line, so that the common text
// costs none of the words.
[[gnu::noinline]] void ReportUnreadable(const host::InputText& text, const char* where,
                                        std::size_t number, const char* string_function) {
  Complain(std::string(where) + ' ' + std::to_string(number) +
           ": cannot read this DateTimeString: " + host::UnreadableBecause(text, string_function));
}

// Hands each DateTimeString to take(text, where, number): those of the arguments, in the
// system's code page, then, when asked or when there are none, the lines of
// standard input, with before_wait(context) before a read that would wait.
// A text that cannot be passed to the library is reported and left out,
// the String function evaluated named (none: nullptr) when it is too long.
// The exit status: every text taken, one left out, or input unreadable.
template <typename Take>
int ForEachText(const host::ToolOptions& options, host::LineReader::BeforeWait before_wait,
                void* context, Take take, const char* string_function = host::kTimeStringFunction) {
  int status = host::kExitOk;
  // `where` names the text in a message: "line" or "DateTimeString argument", and its number.
  const auto offer = [&](const host::InputText& text, const char* where, std::size_t number) {
    if (!host::Readable(text)) {
      ReportUnreadable(text, where, number, string_function);
      status = host::kExitBadInput;
      return;
    }
    take(text.kept, where, number);
  };
  for (std::size_t i = 0; i < options.texts.size(); ++i) {
    const std::string text = host::SystemCodePageText(options.texts[i]);
    offer(host::WholeText(text), "DateTimeString argument", i + 1);
  }
  if (options.read_input || options.texts.empty()) {
    host::LineReader reader(0, before_wait, context);
    host::InputText line;
    for (std::size_t number = 1; reader.Next(&line); ++number) {
      if (number == 1 && reader.skipped_byte_order_mark()) {
        Complain("standard input opens with a UTF-8 byte-order mark; it was skipped");
      }
      if (line.length > 0) offer(line, "line", number);
    }
    if (reader.error() != 0) {
      Complain("cannot read standard input: " + host::SystemReason(reader.error()));
      status = host::kExitRead;
    }
  }
  return status;
}

// Where evaluation stands, for a fault in the library that ends the tool:
// the table whose finished rows are written before the message, and the
// text being evaluated.
struct EvaluationPlace {
  host::TableWriter* table;
  const char* where = nullptr;  // "line" or "DateTimeString argument"
  std::size_t number = 0;
  char words[64] = {};  // "line 5001", put together after the fault
};

// The fault's epilogue (host::OnFaultThatEnds): every row finished goes out
// whole, then the words name the text. Only what is safe in a fault
// handler: no allocation, no C library stream.
const char* FinishAfterFault(void* context) {
  auto* place = static_cast<EvaluationPlace*>(context);
  place->table->FinishAfterFault();
  if (place->where == nullptr) return nullptr;
  const std::string_view where = place->where;
  char* const end = place->words + sizeof place->words;
  char* at = std::copy(where.begin(), where.begin() + std::min<std::size_t>(where.size(), 40),
                       place->words);
  *at++ = ' ';
  *std::to_chars(at, end - 1, place->number).ptr = '\0';
  return place->words;
}

// Evaluates every text and writes a row for each. A text left out, or input
// unreadable, gives its status before a function's failed call does. A
// fault in the library ends the tool with every row before it written.
int EvaluateAll(const host::ToolOptions& options, host::RowEvaluator* evaluator,
                host::TableWriter* table, const char* string_function) {
  bool call_failed = false;
  EvaluationPlace place{table};
  host::OnFaultThatEnds(FinishAfterFault, &place);
  // Before the reader waits for input, the rows so far go out.
  const int status = ForEachText(
      options, [](void* writer) { static_cast<host::TableWriter*>(writer)->Flush(); }, table,
      [&](std::string_view text, const char* where, std::size_t number) {
        place.where = where;
        place.number = number;
        if (!evaluator->Evaluate(text)) call_failed = true;
        table->AddRow(evaluator->cells(), evaluator->plain());
      },
      string_function);
  host::OnFaultThatEnds(nullptr, nullptr);
  table->Finish();
  return status == host::kExitOk && call_failed ? host::kExitCallFailed : status;
}

// --explain: each text explained, a blank line between two.
int ExplainAll(const host::ToolOptions& options, const std::vector<CatalogueFunction>& functions,
               host::OutputStream* out) {
  bool differs = false;
  std::size_t explained = 0;
  const int status = ForEachText(
      options, [](void* stream) { static_cast<host::OutputStream*>(stream)->Flush(); }, out,
      [&](std::string_view text, const char*, std::size_t) {
        if (explained++ > 0) out->WriteLines("\n");
        if (!host::ExplainOne(std::string(text), functions, out)) differs = true;
      });
  out->Flush();
  if (!differs) return status;
  Complain("the library gives other results than its conversions explain");
  return status == host::kExitOk ? host::kExitCheckFailed : status;
}

// The worker of --compare: the library and the other copy on the texts of
// the arguments and, with "-", of standard input, then on the reference
// set, each line said as soon as it is found. The watch says what runs.
int CompareAll(const host::ToolOptions& options, const LoadedLibrary& library,
               host::WorkerWatch* watch, host::OutputStream* out) {
  host::SayStep(watch, host::kLoadingOther);
  const LoadedLibrary other(options.compare);
  host::SayStep(watch, 0);
  if (!other.ok()) {
    Complain(other.error());
    return host::kExitLibrary;
  }
  host::CopyComparison comparison;
  std::string error;
  if (!host::StartComparison(library, other, watch, options.stop_after, &comparison, out, &error)) {
    Complain(error);
    return host::kExitLibrary;
  }
  int status = host::kExitOk;
  if (!options.texts.empty() || options.read_input) {
    status = ForEachText(
        options, [](void* stream) { static_cast<host::OutputStream*>(stream)->Flush(); }, out,
        [&](std::string_view text, const char*, std::size_t) {
          host::CompareOnText(std::string(text).c_str(), &comparison, out);
        });
  }
  host::CompareOnReferenceSet(&comparison, out);
  const int compared = host::FinishComparison(comparison, out);
  return status != host::kExitOk ? status : compared;
}

// --help or --version.
int PrintAbout(const host::ToolOptions& options, host::OutputStream* out) {
  out->WriteLines(options.help ? std::string(host::ToolUsage())
                               : std::string("dtshost ") + DTSCONV_VERSION_TEXT + "\n");
  out->Flush();
  return host::kExitOk;
}

// Why the library did not load; the hint only when the user named no library.
int NotLoaded(const LoadedLibrary& library, const host::ToolOptions& options) {
  Complain(library.error());
  if (options.dll.empty()) {
    Complain(std::string("put ") + host::LibraryFileName() +
             " beside dtshost, or give the library's path with --dll PATH");
  }
  return host::kExitLibrary;
}

int Run(const std::vector<std::string>& arguments) {
  host::OutputStream out(1, WriteFailed);

  host::ToolOptions options;
  std::string error;
  if (!host::ParseToolOptions(arguments, &options, &error)) return UsageError(error);
  if (options.help || options.version) return PrintAbout(options, &out);

  // --check loads the library in its workers only: nothing that the
  // library does when it loads can reach the tool.
  if (options.check) {
    return host::CheckLibrary(
        options.dll, options.time_limit == 0 ? host::kDefaultTimeLimit : options.time_limit, &out);
  }
  // --compare too: both copies are loaded in its worker alone.
  if (!options.compare.empty()) {
    return host::CompareInWorker(
        std::vector<std::string>(arguments.begin() + 1, arguments.end()),
        options.time_limit == 0 ? host::kDefaultTimeLimit : options.time_limit, &out);
  }
  const LoadedLibrary library(options.dll.empty() ? host::DefaultLibraryPath() : options.dll);
  if (!library.ok()) return NotLoaded(library, options);
  const std::string missing = host::MissingExports(library);
  if (!missing.empty()) {
    Complain(library.path() + ": the library is not usable: it lacks the exports " + missing);
    return host::kExitLibrary;
  }

  std::vector<CatalogueFunction> functions;
  if (!host::ReadCatalogue(library, &functions, &error)) {
    Complain(library.path() + ": the library is not usable: " + error);
    return host::kExitLibrary;
  }
  if (options.list) {
    ListCatalogue(functions, library, options.csv, &out);
    return host::kExitOk;
  }
  if (options.explain) return ExplainAll(options, functions, &out);

  std::vector<const CatalogueFunction*> chosen;
  if (!ChooseFunctions(functions, options.functions, &chosen, &error)) return UsageError(error);

  host::RowEvaluator evaluator(library, chosen);
  host::TableWriter table(evaluator.Columns(),
                          options.csv ? host::TableFormat::Csv : host::TableFormat::Aligned, &out);
  // A text too long for the String buffer is refused for the String
  // function evaluated, or for the tool's own limit when none is.
  const char* string_function = nullptr;
  for (const CatalogueFunction* function : chosen) {
    if (function->kind == host::ResultKind::String) string_function = function->name.c_str();
  }
  return EvaluateAll(options, &evaluator, &table, string_function);
}

// A worker of --check: "--worker-check N [--dll PATH]", as CheckLibrary
// starts it. It says what it finds on standard output, line by line, and
// ends without unloading the library or running any destructor.
int RunWorker(const std::vector<std::string>& arguments) {
  const std::size_t threads_before = host::ThreadCount();
  const host::ThreadState state_before = host::ReadThreadState();
  host::ToolOptions options;
  const std::size_t index = std::strtoul(arguments[2].c_str(), nullptr, 10);
  if (arguments.size() == 5 && arguments[3] == "--dll") options.dll = arguments[4];
  if (index >= host::CheckCount() || arguments.size() != (options.dll.empty() ? 3u : 5u)) {
    return UsageError(std::string(host::kWorkerOption) + " is for dtshost itself");
  }
  const LoadedLibrary library(options.dll.empty() ? host::DefaultLibraryPath() : options.dll);
  if (!library.ok()) return NotLoaded(library, options);
  host::WorkerSay("@ " + library.path());
  host::RunCheckInWorker(library, index, threads_before, state_before);
  host::EndWorker();
}

// The worker of --compare: "--worker-compare WATCH ARGUMENTS...", as
// CompareInWorker starts it, ARGUMENTS being the tool's own. It writes the
// comparison's lines and messages, and ends, once its work is done, with
// its status in the watch, without unloading a copy or running any
// destructor.
int RunCompareWorker(const std::vector<std::string>& arguments) {
  host::WorkerWatch* const watch = host::OpenWorkerWatch(arguments[2]);
  std::vector<std::string> tool_arguments = {arguments[0]};
  tool_arguments.insert(tool_arguments.end(), arguments.begin() + 3, arguments.end());
  host::ToolOptions options;
  std::string error;
  if (watch == nullptr || !host::ParseToolOptions(tool_arguments, &options, &error) ||
      options.compare.empty()) {
    return UsageError(std::string(host::kCompareWorkerOption) + " is for dtshost itself");
  }
  host::OutputStream out(1, WriteFailed);
  host::SayStep(watch, host::kLoadingLibrary);
  const LoadedLibrary library(options.dll.empty() ? host::DefaultLibraryPath() : options.dll);
  host::SayStep(watch, 0);
  const int status =
      library.ok() ? CompareAll(options, library, watch, &out) : NotLoaded(library, options);
  out.Flush();
  watch->finished = static_cast<std::uint32_t>(status) + 1;
  host::EndWorker();
}

int Main(const std::vector<std::string>& arguments) {
#if defined(SIGPIPE)
  // A closed pipe is a write error like any other, reported with its status.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
  const bool compare_worker = arguments.size() >= 3 && arguments[1] == host::kCompareWorkerOption;
  const bool worker =
      compare_worker || (arguments.size() >= 3 && arguments[1] == host::kWorkerOption);
  // A worker's own reporters first: the fault reporter passes on to them
  // what is not a fault of the library.
  if (worker) host::InstallWorkerReporters();
  host::InstallFaultReporter(host::kExitFault);
  if (worker) return compare_worker ? RunCompareWorker(arguments) : RunWorker(arguments);
  try {
    return Run(arguments);
  } catch (const std::bad_alloc&) {
    // Without a std::string, which could need memory of its own.
    host::WriteStandardError("dtshost: not enough memory\n");
    return host::kExitMemory;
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
