// worker_side.cpp -- the worker's side of its process that is the same on every system.
#include <string>

#include "fault_guard.h"
#include "worker_channel.h"
#include "worker_platform.h"
#include "worker_process.h"

namespace dtshost {

using host::call_watch;
using host::watched_names;

namespace {

// The watch that the tool reads. Global: the worker has one for its whole run.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
WorkerWatch* own_watch = nullptr;

}  // namespace

bool BecomeWorker(const std::string& handles) {
  WorkerWatch* const watch = TakeUpHandles(handles);
  if (watch == nullptr) return false;
  own_watch = watch;
  // Each call of an export is said in the watch from now on, whose names
  // are the tool's to read.
  call_watch = &watch->call;
  for (const char*& name : watched_names) name = nullptr;
  return true;
}

WorkerWatch* OwnWatch() {
  return own_watch;
}

bool AskForRowsTaken(bool wait, bool flush) {
  SendFrame(kFrameRows, !wait ? "n" : flush ? "f" : "r");
  return !wait || ReadAnswer();
}

}  // namespace dtshost
