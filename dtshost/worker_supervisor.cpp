// worker_supervisor.cpp -- run a worker, read its frames, time it, and judge how it ended.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "byte_runs.h"
#include "system_text.h"
#include "worker_channel.h"
#include "worker_platform.h"
#include "worker_process.h"

namespace dtshost {

using host::kWatchedNames;
using host::WriteStandardError;

namespace {

// How often the tool looks at a watch: a call is ended within this of the limit.
constexpr int kLookMilliseconds = 250;

// A worker's call that does not return: the watch is looked at now and
// then, and a call that runs at two looks `limit` apart, with no call
// begun between them, has run past the limit.
struct CallTimer {
  const WorkerWatch* watch;
  std::chrono::seconds limit;
  std::uint32_t calls = 0;
  std::uint32_t steps = 0;
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

  bool TimedOut() {
    const auto now = std::chrono::steady_clock::now();
    const bool runs = watch->call.running != 0 || watch->step != 0;
    if (!runs || watch->call.calls != calls || watch->steps != steps) {
      calls = watch->call.calls;
      steps = watch->steps;
      since = now;
      return false;
    }
    return now - since >= limit;
  }
};

// Keeps the last kWorkerOutputKept bytes: the library's last words matter most.
void KeepLast(std::string* kept, const std::string& more) {
  kept->append(more);
  if (kept->size() > 2 * kWorkerOutputKept) kept->erase(0, kept->size() - kWorkerOutputKept);
}

struct Reading {
  const WorkerJob& job;
  WorkerEnd* end;
  StartedWorker* worker;
  RowRing* rows;
  FrameReader frames;

  bool TakeRows(bool flush) const {
    return job.on_rows != nullptr && job.on_rows(job.context, rows, flush);
  }

  void Take(const std::string& bytes) {
    frames.Feed(bytes, [this](char kind, std::string_view payload) {
      if (kind == kFrameClosing) {
        end->closed = true;
        end->closing_status =
            static_cast<int>(std::strtol(std::string(payload).c_str(), nullptr, 10));
      }
      if (kind == kFrameRows) {
        TakeRows(payload == "f");
        if (payload != "n") AnswerWorker(worker);
        return;
      }
      // What the worker says comes after the rows that it put before.
      if (kind != kFrameOutput) TakeRows(false);
      if (job.on_frame != nullptr) job.on_frame(job.context, kind, payload);
    });
  }
};

}  // namespace

WorkerEnd RunWorkerProcess(const WorkerJob& job) {
  WorkerEnd end;
  StartedWorker* worker = StartWorkerProcess(job.arguments, job.gives_input, &end.code);
  if (worker == nullptr) return end;
  end.how = WorkerEnd::How::kExited;
  WorkerWatch* watch = WatchOf(worker);
  CallTimer timer{watch, std::chrono::seconds(job.seconds)};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(job.whole_run_seconds);
  Reading reading{job, &end, worker, &watch->rows, {}};
  std::string channel;
  std::string output;
  bool rows_came = false;
  for (;;) {
    // While rows come, the worker should not wait for room in the ring:
    // the tool looks at it again soon, and the worker need not ask.
    watch->rows.tool_naps = rows_came ? 0 : 1;
    const WorkerActivity activity =
        AwaitWorker(worker, rows_came ? 1 : kLookMilliseconds, &channel, &output);
    reading.Take(channel);
    channel.clear();
    KeepLast(&end.library_output, output);
    output.clear();
    if (activity == WorkerActivity::kEnded) break;
    rows_came = reading.TakeRows(false);
    if (StopSignal() != 0) {
      KillWorker(worker);
      end.how = WorkerEnd::How::kStopped;
      break;
    }
    // Looked at after every read too: what the worker writes is no sign
    // that its call returns.
    const bool overran = job.whole_run_seconds != 0 && std::chrono::steady_clock::now() >= deadline;
    if (overran || timer.TimedOut()) {
      KillWorker(worker);
      end.how = overran ? WorkerEnd::How::kOverran : WorkerEnd::How::kTimedOut;
      break;
    }
  }
  reading.TakeRows(false);
  end.step = watch->step;
  const std::uint32_t running = watch->call.running;
  if (running >= 1 && running <= kWatchedNames) {
    const char* name = watch->call.names[running - 1];
    end.running.assign(name, strnlen(name, sizeof watch->call.names[0]));
  }
  end.place = watch->place;
  end.number = watch->number;
  if (end.place != 0) {
    const std::size_t size = watch->text_size;
    end.text.assign(watch->text, std::min<std::size_t>(size, sizeof watch->text));
  }
  end.reference_text = watch->reference_text;
  ReapWorker(worker, &end);
  if (end.library_output.size() > kWorkerOutputKept) {
    end.library_output.erase(0, end.library_output.size() - kWorkerOutputKept);
  }
  return end;
}

void SendMessageLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    SendFrame(kFrameMessage, line);
  }
}

void PassOnLibraryOutput(const WorkerEnd& end) {
  std::string_view left = end.library_output;
  while (!left.empty()) {
    const std::size_t line_end = left.find('\n');
    std::string_view line = left.substr(0, line_end);
    left.remove_prefix(line_end == std::string_view::npos ? left.size() : line_end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    WriteStandardError("dtshost: the library wrote: " + std::string(line) + "\n");
  }
}

}  // namespace dtshost
