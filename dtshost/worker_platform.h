// worker_platform.h -- what each system's process code gives the worker supervisor and the worker.
//
// worker_posix.cpp and worker_windows.cpp each define these; the
// supervisor (worker_supervisor.cpp) and the worker's own side
// (worker_side.cpp) are the same on both.
#pragma once

#include <string>
#include <vector>

#include "worker_process.h"

namespace dtshost {

// A started worker: its process, its channel, the pipe of its standard
// output and error, and the watch that both map.
struct StartedWorker;

// Starts this program as "--worker HANDLES ARGUMENTS...", the tool's
// standard input its own when `gives_input`; nullptr, with the system's
// error in `error`, when it cannot.
StartedWorker* StartWorkerProcess(const std::vector<std::string>& arguments, bool gives_input,
                                  unsigned long* error);

WorkerWatch* WatchOf(StartedWorker* worker);

enum class WorkerActivity { kBytes, kQuiet, kEnded };

// Waits at most `milliseconds` for bytes on the channel or on the
// library's pipe, and appends what came. kEnded once the worker's process
// has ended, with every byte that it wrote before it ended taken: a pipe
// that a child of the library holds open is not waited for.
WorkerActivity AwaitWorker(StartedWorker* worker, int milliseconds, std::string* channel,
                           std::string* library_output);

// Tells a worker that waits (AskForRowsTaken) that the tool has done.
void AnswerWorker(StartedWorker* worker);

// The signal that asked the tool to stop; 0: none.
int StopSignal();

// Ends the worker's process at once.
void KillWorker(StartedWorker* worker);

// Waits for the ended process, sets how it ended (kExited or kSignalled
// with its code, unless `end` already says kTimedOut) and frees all.
void ReapWorker(StartedWorker* worker, WorkerEnd* end);

// In the worker: takes up what HANDLES names (the channel, the watch, the
// pipe of the tool's answers, the tool's process), keeps them from the
// library's children, and ends the worker when the tool ends. The watch,
// mapped; nullptr when HANDLES names none of it.
WorkerWatch* TakeUpHandles(const std::string& handles);

// In the worker: waits for the tool's answer (AnswerWorker), one byte;
// false when the tool has gone.
bool ReadAnswer();

}  // namespace dtshost
