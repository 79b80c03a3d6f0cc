// worker_process.h -- the tool started again as a worker that loads the library, and its
// supervisor.
//
// Every mode that loads the library runs it in a worker: this program
// again, with the worker option. Whatever the library does there (a
// fault, an exception, an exit, a hang, a write to the standard streams)
// ends or touches the worker, not the tool, which judges how the worker
// ended. The worker reports on a channel of its own (worker_channel.h);
// what the library writes to its standard output and standard error comes
// to the tool on another pipe, and the tool passes it on to its own
// standard error, each line marked as the library's, after its verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_runs.h"
#include "fault_guard.h"
#include "row_ring.h"

namespace dtshost {

// The hidden option that starts the tool as a worker:
// "--worker HANDLES ARGUMENTS...", HANDLES naming what it inherits.
inline constexpr const char* kWorkerProcessOption = "--worker";

struct WorkerEnd {
  enum class How {
    kExited,      // `code` is its exit status (on Windows, an exception's code too)
    kSignalled,   // `code` is the signal that ended it
    kTimedOut,    // a call ran past the time limit, and the worker was ended
    kOverran,     // its whole run went past its limit, and it was ended
    kStopped,     // the tool was asked to stop (SIGTERM, SIGINT), and ended it
    kNotStarted,  // `code` is the system's error
  };
  How how = How::kNotStarted;
  unsigned long code = 0;
  // Its closing report, sent once the library was unloaded: the status
  // that the worker meant to end with. `closed` false: it sent none.
  bool closed = false;
  int closing_status = 0;
  // What the library wrote to the worker's standard output and error: its
  // last kWorkerOutputKept bytes.
  std::string library_output;
  // The worker's watch as it ended: the step, and the export that ran
  // when a call ran, else empty.
  std::uint32_t step = 0;
  std::string running;
  std::uint32_t place = 0;
  std::uint32_t number = 0;
  std::string text;
  // 1 + the number of the reference set's text that a walk of the set
  // compared as it ended (ReferenceWalk::at_text); 0: none.
  std::uint32_t reference_text = 0;
};

// What a worker shares with the tool, in memory that both map: a store or
// two per call of the library, where a frame for each call would cost more
// than the call. Whatever ends the worker, the tool reads what ran then.
struct WorkerWatch {
  host::CallWatch call;          // each call of an export, as RunningExport says it
  volatile std::uint32_t step;   // the WorkerStep that runs; 0: none but a call perhaps
  volatile std::uint32_t steps;  // the steps begun, so that the tool sees each new one
  // The text that evaluation has at the library now: where it comes from
  // (a WorkerPlace; 0: none), its number and its first bytes.
  volatile std::uint32_t place;
  volatile std::uint32_t number;
  volatile std::uint32_t text_size;
  char text[320];
  // The reference set's text that a walk of the set compares now, as the
  // walk says it (ReferenceWalk::at_text): a store a text, where a copy of
  // each of its millions of texts would cost more than the calls.
  volatile std::uint32_t reference_text;
  RowRing rows;  // evaluation's rows (row_ring.h), whose bytes follow
};

// The bytes that a worker's shared memory holds: the watch, and its ring.
inline std::size_t SharedBytes(std::size_t ring) {
  return sizeof(WorkerWatch) + ring;
}

// What runs in a worker, as its watch says it.
enum WorkerStep : std::uint32_t {
  kStepLoading = 1,       // loading the library
  kStepLoadingOther = 2,  // loading the other copy of --compare
  kStepFirstCopy = 3,     // + 0, 1, 2: DTSToD, DTSToTS, DTSToS of the library
  kStepSecondCopy = 6,    // + 0, 1, 2: of the other copy
  kStepUnloading = 9,     // unloading the library
  kStepCatalogue = 10,    // reading the catalogue, or explaining a text
  kStepCall = 11,         // a call of --check, whose export the last kFrameRunning frame names
};
enum WorkerPlace : std::uint32_t { kPlaceLine = 1, kPlaceArgument = 2 };

// In the worker: says in its watch that `step` runs from now on.
inline void SayStep(WorkerWatch* watch, std::uint32_t step) {
  watch->step = step;
  watch->steps = watch->steps + 1;
}

// The words for `step`: "loading the library", "DTSToTS of the other
// copy"; a check's call is `running`, the export that it last named.
std::string StepWords(std::uint32_t step, const std::string& running);

// In the worker: says where evaluation's text comes from, and the text.
// The text by reference: see EvaluateAll. Inline: evaluation says it on
// every row.
inline void SayPlace(WorkerWatch* watch, std::uint32_t place, std::uint32_t number,
                     const std::string_view& text) {
  watch->place = 0;
  const std::size_t size = text.size() < sizeof watch->text ? text.size() : sizeof watch->text;
  CopyRun(text.data(), size, watch->text);
  watch->text_size = static_cast<std::uint32_t>(text.size());
  watch->number = number;
  watch->place = place;
}

inline constexpr std::size_t kWorkerOutputKept = 64 * 1024;

// How a worker is run and judged.
struct WorkerJob {
  std::vector<std::string> arguments;  // after HANDLES
  // The limit of each call or step that the watch shows running; a
  // worker that waits with none running, as for its input, is left to wait.
  unsigned seconds = 0;
  // The limit of the worker's whole run; 0: none.
  unsigned whole_run_seconds = 0;
  bool gives_input = false;  // the tool's standard input is the worker's; else none
  // Each frame as it comes.
  void (*on_frame)(void* context, char kind, std::string_view payload) = nullptr;
  void* context = nullptr;
  // The rows in the ring, taken now and then, when the worker asks
  // (kFrameRows), and at its end; `flush`: the worker waits for its input.
  // True when it took a row: while rows come, the tool looks again soon.
  bool (*on_rows)(void* context, RowRing* rows, bool flush) = nullptr;
};

// Runs a worker and waits for its end. It ends when the worker's process
// ends, not when its pipes do: a process that the library starts may keep
// them open.
WorkerEnd RunWorkerProcess(const WorkerJob& job);

// In the tool: from now on SIGTERM and SIGINT, or on Windows Ctrl+C and
// Ctrl+Break, end the worker that runs (RunWorkerProcess then returns,
// kStopped) rather than the tool at once, so that the tool writes out what
// it has first; then StopAsAsked ends the tool as the signal or the
// console's own handler would have.
void StopWorkersOnSignal();
void StopAsAsked();

// Writes what the library wrote in the worker to the tool's standard
// error, each line after "dtshost: the library wrote: ", so that it is
// neither lost nor taken for the tool's words.
void PassOnLibraryOutput(const WorkerEnd& end);

// In the worker: takes up what HANDLES names (the channel, the watch, the
// tool's process), keeps them from the library's children, and ends the
// worker when the tool ends. False when HANDLES names none of it.
bool BecomeWorker(const std::string& handles);

// In the worker: the watch that the tool reads.
WorkerWatch* OwnWatch();

// In the worker: asks the tool to take the rows in the ring; with `wait`,
// waits until it has (`flush`: and written them out, as before a read
// that would wait). False when the tool has gone.
bool AskForRowsTaken(bool wait, bool flush);

// In the worker: an exception that nothing handles, or std::terminate, is
// sent as a kFrameRaised frame before the worker ends with the system's
// own status for it; the fault reporter's messages go on the channel.
// Before host::InstallFaultReporter, whose handler takes the library's
// faults first and passes on the rest.
void InstallWorkerReporters();

// In the worker, at the end of its main: sends its closing report,
// `status`, and gives the exit status that says the worker ended as it
// reported, `status` + kClosedExit, for main to return (on Windows the
// worker ends there with it). What the library runs as the process ends
// (a library may stay loaded until then) comes after: if it ends the
// process, the status shows it.
int CloseWorker(int status);
inline constexpr int kClosedExit = 64;

// In the tool: whether the worker sent its closing report and then ended
// as that report says.
inline bool EndedAsClosed(const WorkerEnd& end) {
  return end.closed && end.how == WorkerEnd::How::kExited &&
         end.code == static_cast<unsigned long>(end.closing_status) + kClosedExit;
}

// The text that the call which the worker ended in was given, as a
// message names it after the export: " on \"TEXT\"" for evaluation's or
// --compare's text, " on " and the reference set's text for a walk of the
// set (ReferenceTextNamed); empty when no export ran or it had no text.
std::string EndedOnText(const WorkerEnd& end);

// Why a worker that gave no result ended, in words that name `who` ran:
// what it raised, else the tool's own last message in it, else how it
// ended ("did not return within 30 s", "ended the process with status 0",
// "with signal 6 (SIGABRT)", "raised exception 0x...").
std::string DescribeEnd(const WorkerEnd& end, const std::string& who, const std::string& raised,
                        const std::string& message, unsigned seconds);

// Whether the library's output holds the words of a C++ run time linked
// into the library, whose std::terminate is not the tool's: "terminate
// called ...".
bool TerminateCalled(const std::string& library_output);

// The name of a signal ("SIGABRT") or of a Windows exception code ("a C++
// exception"); nullptr when it has none here.
const char* SignalName(unsigned long signal);
const char* ExceptionName(unsigned long code);

// "exception 0xE06D7363 (a C++ exception)": the code in hex, and its name
// when it has one.
std::string ExceptionText(unsigned long code);

}  // namespace dtshost
