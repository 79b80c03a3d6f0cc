// library_modes.cpp -- the modes that load the library (listing, explaining, comparing and
// evaluating), run in a worker, and the tool's side that passes on what the worker says.
//
// The tool that writes the output and the exit status never loads the
// library: a worker runs the mode, sends its output and its messages as
// frames, and ends with a closing report once the library is unloaded.
// Whatever the library does ends or touches the worker alone, and the
// tool names it: the line, the export and the text that ran.
#include "library_modes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_reader.h"
#include "compare_command.h"
#include "explain_command.h"
#include "fault_guard.h"
#include "input_lines.h"
#include "library_check.h"
#include "loaded_library.h"
#include "output_stream.h"
#include "result_table.h"
#include "row_evaluator.h"
#include "row_ring.h"
#include "system_text.h"
#include "tool_messages.h"
#include "tool_options.h"
#include "worker_channel.h"
#include "worker_process.h"

namespace dtshost {

using host::CallExport;
using host::CatalogueFunction;
using host::DefaultLibraryPath;
using host::InterfaceVersionText;
using host::LoadedLibrary;
using host::OnFaultThatEnds;
using host::ReadCatalogue;
using host::ResultKind;
using host::RunningExport;
using host::StandardErrorIsATerminal;
using host::SystemCodePageText;
using host::SystemReason;
using host::WriteStandardError;

namespace {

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
  RunningExport("UFGetVersion");
  const auto version =
      static_cast<std::uint16_t>(CallExport(library.Find("UFGetVersion"), nullptr, 0));
  RunningExport(nullptr);
  return InterfaceVersionText(version);
}

void ListCatalogue(const std::vector<CatalogueFunction>& functions, const LoadedLibrary& library,
                   bool csv, OutputStream* out) {
  if (!csv) {
    out->WriteLines(library.path() + ": interface version " + InterfaceVersion(library) + ", " +
                    std::to_string(functions.size()) + " functions\n\n");
  }
  TableWriter table({{"function"}, {"signature"}, {"template"}, {"example"}},
                    csv ? TableFormat::Csv : TableFormat::Aligned, out);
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
[[gnu::noinline]] void ReportUnreadable(const InputText& text, const char* where,
                                        std::size_t number, const char* string_function) {
  Complain(std::string(where) + ' ' + std::to_string(number) +
           ": cannot read this DateTimeString: " + UnreadableBecause(text, string_function));
}

// Hands each DateTimeString to take(text, where, number): those of the arguments, in the
// system's code page, then, when asked or when there are none, the lines of
// standard input, with before_wait(context) before a read that would wait.
// A text that cannot be passed to the library is reported and left out,
// the String function evaluated named (none: nullptr) when it is too long.
// The exit status: every text taken, one left out, or input unreadable.
template <typename Take>
int ForEachText(const ToolOptions& options, LineReader::BeforeWait before_wait, void* context,
                Take take, const char* string_function = kTimeStringFunction) {
  int status = kExitOk;
  // `where` names the text in a message: "line" or "DateTimeString argument", and its number.
  const auto offer = [&](const InputText& text, const char* where, std::size_t number) {
    if (!Readable(text)) {
      ReportUnreadable(text, where, number, string_function);
      status = kExitBadInput;
      return;
    }
    take(text.kept, where, number);
  };
  for (std::size_t i = 0; i < options.texts.size(); ++i) {
    const std::string text = SystemCodePageText(options.texts[i]);
    offer(WholeText(text), "DateTimeString argument", i + 1);
  }
  if (options.read_input || options.texts.empty()) {
    LineReader reader(0, before_wait, context);
    InputText line;
    for (std::size_t number = 1; reader.Next(&line); ++number) {
      if (number == 1 && reader.skipped_byte_order_mark()) {
        Complain("standard input opens with a UTF-8 byte-order mark; it was skipped");
      }
      if (line.length > 0) offer(line, "line", number);
    }
    if (reader.error() != 0) {
      Complain("cannot read standard input: " + SystemReason(reader.error()));
      status = kExitRead;
    }
  }
  return status;
}

// Where evaluation stands, for a fault in the library that ends the
// worker: the text being evaluated. The rows before it are the tool's
// already, in the ring.
struct EvaluationPlace {
  const char* where = nullptr;  // "line" or "DateTimeString argument"
  std::size_t number = 0;
  char words[64] = {};  // "line 5001", put together after the fault
};

// The fault's epilogue (OnFaultThatEnds): the words that name the text.
// Only what is safe in a fault handler: no allocation, no C library stream.
const char* PlaceAfterFault(void* context) {
  auto* place = static_cast<EvaluationPlace*>(context);
  if (place->where == nullptr) return nullptr;
  const std::string_view where = place->where;
  char* const end = place->words + sizeof place->words;
  char* at = std::copy(where.begin(), where.begin() + std::min<std::size_t>(where.size(), 40),
                       place->words);
  *at++ = ' ';
  *std::to_chars(at, end - 1, place->number).ptr = '\0';
  return place->words;
}

// The table's format and columns, for the tool that lays out the rows.
void SendColumns(const std::vector<TableColumn>& columns, bool csv) {
  std::string frame(1, csv ? 'c' : 'a');
  for (const TableColumn& column : columns) {
    frame += column.align_right ? '1' : '0';
    const auto length = static_cast<std::uint16_t>(column.title.size());
    frame += static_cast<char>(length & 0xFF);
    frame += static_cast<char>(length >> 8);
    frame += column.title;
  }
  SendFrame(kFrameColumns, frame);
}

// Says in the watch which text the library is given now: `where` is
// "line" or "DateTimeString argument", as ForEachText names it.
void SayText(WorkerWatch* watch, const char* where, std::size_t number, std::string_view text) {
  SayPlace(watch, where[0] == 'l' ? kPlaceLine : kPlaceArgument, static_cast<std::uint32_t>(number),
           text);
}

// Evaluates every text and puts a row for each in the ring, which the tool
// lays out. A text left out, or input unreadable, gives its status before
// a function's failed call does. Whatever ends the worker, every row
// before the text that ran is the tool's.
int EvaluateAll(const ToolOptions& options, RowEvaluator* evaluator, const char* string_function) {
  const std::vector<TableColumn> columns = evaluator->Columns();
  SendColumns(columns, options.csv);
  WorkerWatch* const watch = OwnWatch();
  RingWriter ring = StartWriting(&watch->rows);
  std::uint32_t asked_at = ring.written;
  bool call_failed = false;
  bool tool_gone = false;
  EvaluationPlace place;
  // The aligned table's columns once the tool gives their widths, and the
  // room of a row but its cells' bytes; 0 until then.
  std::uint32_t widths[kMostGivenWidths] = {};
  ColumnShape shapes[kMostGivenWidths] = {};
  std::size_t aligned_room = 0;
  OnFaultThatEnds(PlaceAfterFault, &place);
  // Before the reader waits for input, the rows so far go out.
  const int status = ForEachText(
      options, [](void*) { AskForRowsTaken(true, true); }, nullptr,
      // The text by reference, here and on: a string_view passed by value
      // is stored as two words and read back as one, which the processor
      // cannot forward from the stores and waits for, on every line.
      [&](const std::string_view& text, const char* where, std::size_t number) {
        if (tool_gone) return;
        place.where = where;
        place.number = number;
        // The tool names the line and the text, whatever ends the worker.
        SayText(watch, where, number, text);
        if (!evaluator->Evaluate(text)) call_failed = true;
        // A CSV record is the same whatever came before it: the worker
        // writes it out, and the tool copies it. An aligned row's widths
        // come from the first rows, which the tool holds: until it gives
        // them, the worker puts the row's cells and the tool lays them out,
        // while the worker goes on; then the worker lays out each row as
        // the tool would have. A row too long for the ring's half goes as
        // cells all the same, so that it is never lost.
        const auto put = [&] {
          if (options.csv) {
            return PutWrittenRow(&ring, evaluator->RowRoom(),
                                 [&](char* at) { return evaluator->WriteRow(at, CsvCells{}); });
          }
          if (aligned_room == 0 && columns.size() <= kMostGivenWidths &&
              TakeWidths(&ring, widths, columns.size())) {
            aligned_room = OutputStream::kLineEnd.size() + kOverfill + kInPlaceReach;
            for (std::size_t i = 0; i < columns.size(); ++i) {
              shapes[i] = {widths[i], columns[i].align_right};
              aligned_room += widths[i] + 2;
            }
          }
          const std::size_t aligned = evaluator->AlignedRowRoom(aligned_room);
          if (aligned_room != 0 && aligned <= ring.capacity / 2) {
            return PutWrittenRow(&ring, aligned, [&](char* at) {
              return evaluator->WriteRow(at, AlignedCells{shapes});
            });
          }
          return PutCellsRow(&ring, evaluator->RowRoom(),
                             [&](char* at) { return evaluator->WriteRow(at, RecordCells{}); });
        };
        while (!put()) {
          // Full: the tool takes what is there; a row that fits no ring is lost.
          if (RingEmpty(&ring) || !AskForRowsTaken(true, false)) {
            tool_gone = true;
            return;
          }
        }
        // Now and then the tool takes rows while the worker goes on; it
        // looks at the ring by itself while rows come.
        if (static_cast<std::uint32_t>(ring.written - asked_at) >= ring.capacity / 4) {
          asked_at = ring.written;
          if (ToolNaps(&ring)) AskForRowsTaken(false, false);
        }
      },
      string_function);
  OnFaultThatEnds(nullptr, nullptr);
  AskForRowsTaken(true, false);
  if (tool_gone) return kExitWrite;
  return status == kExitOk && call_failed ? kExitCallFailed : status;
}

// --explain: each text explained, a blank line between two.
int ExplainAll(const ToolOptions& options, const std::vector<CatalogueFunction>& functions,
               OutputStream* out) {
  bool differs = false;
  std::size_t explained = 0;
  const int status = ForEachText(
      options, [](void* stream) { static_cast<OutputStream*>(stream)->Flush(); }, out,
      [&](std::string_view text, const char*, std::size_t) {
        if (explained++ > 0) out->WriteLines("\n");
        if (!ExplainOne(std::string(text), functions, out)) differs = true;
      });
  out->Flush();
  if (!differs) return status;
  Complain("the library gives other results than its conversions explain");
  return status == kExitOk ? kExitCheckFailed : status;
}

// The worker of --compare: the library and the other copy on the texts of
// the arguments and, with "-", of standard input, then on the reference
// set, each line said as soon as it is found. The watch says what runs.
int CompareAll(const ToolOptions& options, const LoadedLibrary& library, WorkerWatch* watch,
               OutputStream* out) {
  SayStep(watch, kLoadingOther);
  const LoadedLibrary other(options.compare);
  SayStep(watch, 0);
  if (!other.ok()) {
    Complain(other.error());
    return kExitLibrary;
  }
  CopyComparison comparison;
  std::string error;
  if (!StartComparison(library, other, watch, options.stop_after, &comparison, out, &error)) {
    Complain(error);
    return kExitLibrary;
  }
  int status = kExitOk;
  if (!options.texts.empty() || options.read_input) {
    status = ForEachText(
        options, [](void* stream) { static_cast<OutputStream*>(stream)->Flush(); }, out,
        [&](std::string_view text, const char* where, std::size_t number) {
          SayText(watch, where, number, text);
          CompareOnText(std::string(text).c_str(), &comparison, out);
        });
    SayPlace(watch, 0, 0, {});
  }
  CompareOnReferenceSet(&comparison, out);
  const int compared = FinishComparison(comparison, out);
  return status != kExitOk ? status : compared;
}

// The worker's side: the mode that the options give, on `library`.
int RunOnLibrary(const ToolOptions& options, const LoadedLibrary& library, OutputStream& out) {
  std::string error;
  const std::string missing = MissingExports(library);
  if (!missing.empty()) {
    Complain(library.path() + ": the library is not usable: it lacks the exports " + missing);
    return kExitLibrary;
  }

  std::vector<CatalogueFunction> functions;
  if (!ReadCatalogue(library, &functions, &error)) {
    Complain(library.path() + ": the library is not usable: " + error);
    return kExitLibrary;
  }
  if (options.list) {
    ListCatalogue(functions, library, options.csv, &out);
    return kExitOk;
  }
  if (options.explain) return ExplainAll(options, functions, &out);

  std::vector<const CatalogueFunction*> chosen;
  if (!ChooseFunctions(functions, options.functions, &chosen, &error)) return UsageError(error);

  RowEvaluator evaluator(library, chosen);
  // A text too long for the String buffer is refused for the String
  // function evaluated, or for the tool's own limit when none is.
  const char* string_function = nullptr;
  for (const CatalogueFunction* function : chosen) {
    if (function->kind == ResultKind::String) string_function = function->name.c_str();
  }
  return EvaluateAll(options, &evaluator, string_function);
}

// The worker's output, as frames of the tool's standard output.
void SendOutput(const char* bytes, std::size_t size) {
  SendFrame(kFrameOutput, bytes, size);
}

// A frame that cannot be sent has no one to be told of: the tool has ended.
void NoOneToTell(unsigned long) {}

// What the tool makes of the worker's frames: output to standard output,
// messages to standard error, what it raised kept for the message of its end.
struct Relay {
  OutputStream* out;
  std::string raised;
  bool fault_said = false;
  // Evaluation's table, once the worker has said its columns.
  std::vector<TableColumn> columns;
  std::unique_ptr<TableWriter> table;
  bool widths_given = false;  // to the worker, which lays out the rows from then on
  RingReader rows{};          // where the tool is in the ring of rows
  // --compare's progress, shown only when standard error is a terminal:
  // the characters of the progress line now on it.
  bool terminal = StandardErrorIsATerminal();
  std::size_t progress_shown = 0;

  void Finish() {
    WipeProgress();
    if (table != nullptr) table->Finish();
    out->Flush();
  }

  // Wipes the progress line, so that the next line starts on a clean one.
  void WipeProgress() {
    if (progress_shown == 0) return;
    WriteStandardError("\r" + std::string(progress_shown, ' ') + "\r");
    progress_shown = 0;
  }
};

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 12 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "COMPARED TOTAL", as the walk says it, shown in place of the last.
void ShowProgress(Relay* relay, std::string_view numbers) {
  const std::size_t space = numbers.find(' ');
  if (!relay->terminal || space == std::string_view::npos) return;
  const std::string compared(numbers.substr(0, space));
  const std::string total(numbers.substr(space + 1));
  if (!AllDigits(compared) || !AllDigits(total)) return;
  // from_chars, not stoull: nothing of the C library's number parsing is
  // linked into the tool for a progress line.
  unsigned long long done = 0;
  unsigned long long all = 0;
  std::from_chars(compared.data(), compared.data() + compared.size(), done);
  std::from_chars(total.data(), total.data() + total.size(), all);
  const std::string line = "dtshost: compared " + compared + " of " + total +
                           " texts of the reference set (" +
                           std::to_string(all == 0 ? 0 : done * 100 / all) + "%)";
  const std::size_t shown = relay->progress_shown;
  WriteStandardError("\r" + line + std::string(line.size() < shown ? shown - line.size() : 0, ' '));
  relay->progress_shown = std::max(line.size(), shown);
}

void TakeColumns(Relay* relay, std::string_view frame) {
  if (frame.empty() || relay->table != nullptr) return;
  const bool csv = frame[0] == 'c';
  for (std::size_t at = 1; at + 3 <= frame.size();) {
    const std::size_t length = static_cast<unsigned char>(frame[at + 1]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(frame[at + 2]))
                                   << 8;
    if (at + 3 + length > frame.size()) break;
    relay->columns.push_back({std::string(frame.substr(at + 3, length)), frame[at] == '1'});
    at += 3 + length;
  }
  relay->table = std::make_unique<TableWriter>(
      relay->columns, csv ? TableFormat::Csv : TableFormat::Aligned, relay->out);
}

bool TakeRowsFrom(void* context, RowRing* rows, bool flush) {
  auto* relay = static_cast<Relay*>(context);
  if (relay->table == nullptr) return false;
  bool took = false;
  TakeRows(
      rows, &relay->rows, relay->columns.size(),
      [relay, &took](const std::string_view* cells, const bool* plain) {
        relay->table->AddRow(cells, plain);
        took = true;
      },
      [relay, &took](std::string_view bytes) {
        relay->table->AddWrittenRow(bytes);
        took = true;
      });
  if (flush) relay->table->Flush();
  // Once an aligned table's widths are chosen, the worker lays out the
  // rows that follow itself, as this table would, and the tool copies
  // them: for a wider table it goes on doing it here.
  const ColumnShape* const shapes = relay->table->ChosenShapes();
  if (!relay->widths_given && shapes != nullptr && relay->columns.size() <= kMostGivenWidths) {
    std::uint32_t widths[kMostGivenWidths];
    for (std::size_t i = 0; i < relay->columns.size(); ++i) {
      widths[i] = static_cast<std::uint32_t>(shapes[i].width);
    }
    GiveWidths(rows, widths, relay->columns.size());
    relay->widths_given = true;
  }
  return took;
}

void Relayed(void* context, char kind, std::string_view payload) {
  auto* relay = static_cast<Relay*>(context);
  if (kind == kFrameProgress) {
    ShowProgress(relay, payload);
    return;
  }
  relay->WipeProgress();
  switch (kind) {
    case kFrameOutput:
      relay->out->Write(payload);
      relay->out->Flush();
      break;
    case kFrameFault:
      // The fault ends the worker: the rows before it go out first.
      relay->fault_said = true;
      relay->Finish();
      WriteStandardError(std::string(payload) + "\n");
      break;
    case kFrameMessage:
      relay->out->Flush();
      WriteStandardError(std::string(payload) + "\n");
      break;
    case kFrameColumns:
      TakeColumns(relay, payload);
      break;
    case kFrameRaised:
      relay->raised = payload;
      break;
    default:
      break;
  }
}

// "line 5001: ", "DateTimeString argument 2: ", or nothing.
std::string PlaceWords(const WorkerEnd& end) {
  if (end.place == kPlaceLine) return "line " + std::to_string(end.number) + ": ";
  if (end.place == kPlaceArgument) {
    return "DateTimeString argument " + std::to_string(end.number) + ": ";
  }
  return {};
}

}  // namespace

int RunModesWorker(const std::vector<std::string>& tool_arguments) {
  ToolOptions options;
  std::string error;
  if (!ParseToolOptions(tool_arguments, &options, &error)) return UsageError(error);
  WorkerWatch* const watch = OwnWatch();
  OutputStream out(SendOutput, NoOneToTell);
  int status = kExitOk;
  {
    SayStep(watch, kStepLoading);
    const LoadedLibrary library(options.dll.empty() ? DefaultLibraryPath() : options.dll);
    SayStep(watch, 0);
    if (!library.ok()) {
      status = NotLoaded(library, !options.dll.empty());
    } else if (!options.compare.empty()) {
      status = CompareAll(options, library, watch, &out);
    } else {
      status = RunOnLibrary(options, library, out);
    }
    out.Flush();
    // What ends the worker from now on is the library's unloading, not a text's.
    SayPlace(watch, 0, 0, {});
    SayStep(watch, kStepUnloading);
  }
  return status;
}

int RunModeInWorker(const std::vector<std::string>& arguments, unsigned seconds,
                    OutputStream* out) {
  Relay relay{out, {}, false, {}, nullptr};
  WorkerJob job;
  job.arguments = {kModesCommand};
  job.arguments.insert(job.arguments.end(), arguments.begin(), arguments.end());
  job.seconds = seconds;
  job.gives_input = true;
  job.on_frame = Relayed;
  job.context = &relay;
  job.on_rows = TakeRowsFrom;
  const WorkerEnd end = RunWorkerProcess(job);
  relay.Finish();
  int status = kExitFault;
  if (end.how == WorkerEnd::How::kNotStarted) {
    Complain(DescribeEnd(end, "", "", "", seconds));
    status = kExitLibrary;
  } else if (end.how == WorkerEnd::How::kStopped) {
    // Stopped: the rows so far are out, and the signal ends the tool.
  } else if (EndedAsClosed(end)) {
    status = end.closing_status;
  } else if (!(relay.fault_said && end.how == WorkerEnd::How::kExited && end.code == kExitFault)) {
    // The worker ended before its closing report: the library ended it.
    const std::string who =
        (end.running.empty() ? StepWords(end.step, "") : end.running) + EndedOnText(end);
    const std::string raised = !relay.raised.empty()                 ? relay.raised
                               : TerminateCalled(end.library_output) ? "a C++ exception"
                                                                     : "";
    Complain(PlaceWords(end) + DescribeEnd(end, who, raised, "", seconds));
  }
  PassOnLibraryOutput(end);
  return status;
}

}  // namespace dtshost
