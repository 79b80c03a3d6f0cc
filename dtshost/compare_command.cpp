// compare_command.cpp -- two copies of the library compared in a worker, its lines laid out for a
// terminal.
#include "compare_command.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "library_check.h"
#include "tool_options.h"
#include "worker_channel.h"

namespace dtshost {

using host::CallRecords;
using host::LoadedLibrary;
using host::ResultKind;

namespace {

constexpr const char* kOtherName = "the other copy";
constexpr const char* kExports[] = {"DTSToD", "DTSToTS", "DTSToS"};

std::size_t IndexOf(ResultKind kind) {
  return kind == ResultKind::Date ? 0 : kind == ResultKind::String ? 1 : 2;
}

// Counts each difference; writes the first of each function, each text
// with its results once wherever the set placed it. Each line goes out as
// soon as it is written: if a copy then ends the worker, the tool has every
// difference found before.
void Found(const Difference& difference, DifferenceTally* tally, OutputStream* out) {
  const std::size_t function = IndexOf(difference.kind);
  ++tally->differ[function];
  if (tally->shown[function] == kShownOfEachFunction) return;
  Difference anywhere = difference;
  anywhere.placement.clear();
  for (const Difference& written : tally->written) {
    if (DescribeDifference(written, kOtherName) == DescribeDifference(anywhere, kOtherName)) return;
  }
  tally->written.push_back(std::move(anywhere));
  ++tally->shown[function];
  out->WriteLines("differs  " + DescribeDifference(difference, kOtherName) + "\n");
  out->Flush();
}

bool Usable(const LoadedLibrary& library, LibraryEntries* entries, std::string* error) {
  std::string missing = MissingExports(library);
  if (missing.empty() && FindEntries(library, entries, &missing)) return true;
  *error = library.path() + ": the library is not usable: it lacks the exports " + missing;
  return false;
}

// A store or two around each call, in memory that the tool reads.
std::int32_t CallWatched(void* context, ResultKind kind, CallRecords& records) {
  auto* copy = static_cast<WatchedCopy*>(context);
  WorkerWatch* watch = copy->watch;
  SayStep(watch, copy->first_step + static_cast<std::uint32_t>(IndexOf(kind)));
  const std::int32_t status = copy->source.call(copy->source.context, kind, records);
  SayStep(watch, 0);
  return status;
}

ResultSource Watched(WatchedCopy* copy) {
  return {CallWatched, copy};
}

}  // namespace

bool StartComparison(const LoadedLibrary& first, const LoadedLibrary& second, WorkerWatch* watch,
                     unsigned stop_after, CopyComparison* comparison, OutputStream* out,
                     std::string* error) {
  if (!Usable(first, &comparison->first, error) || !Usable(second, &comparison->second, error)) {
    return false;
  }
  // A fault names the copy whose export ran.
  comparison->second.running[0] = "DTSToD of the other copy";
  comparison->second.running[1] = "DTSToTS of the other copy";
  comparison->second.running[2] = "DTSToS of the other copy";
  comparison->watched[0] = {LibrarySource(&comparison->first), watch, kFirstCopy};
  comparison->watched[1] = {LibrarySource(&comparison->second), watch, kSecondCopy};
  out->WriteLines(first.path() + "\ncompared with " + second.path() + "\n");
  out->Flush();
  comparison->stop_after = stop_after;
  comparison->began = std::chrono::steady_clock::now();
  return true;
}

namespace {

// What the walk's hooks work on.
struct Walker {
  CopyComparison* comparison;
  DifferenceTally* tally;
  OutputStream* out;
  // When the clock is next read, in texts compared, and how many texts go
  // between two readings: about a millisecond's worth, so that a slow copy
  // is stopped close to the bound and a fast one pays little for the clock.
  std::uint64_t next_reading = 0;
  std::uint64_t texts_between = 1;
  std::chrono::steady_clock::time_point last_reading = {};
  std::chrono::steady_clock::time_point last_progress = {};
};

void WalkerFound(void* context, const Difference& difference) {
  auto* walker = static_cast<Walker*>(context);
  Found(difference, walker->tally, walker->out);
}

// Says how far the walk has got, at most once a second, in a frame of its
// own, "COMPARED TOTAL", which the tool shows when its standard error is a
// terminal.
constexpr auto kProgressEvery = std::chrono::seconds(1);

// The walk's pace: the clock read about once a millisecond, the walk
// ended at the bound, and its progress said.
bool Pace(void* context, std::uint64_t compared) {
  auto* walker = static_cast<Walker*>(context);
  const CopyComparison& comparison = *walker->comparison;
  if (compared < walker->next_reading) return true;
  const auto now = std::chrono::steady_clock::now();
  if (comparison.stop_after != 0 &&
      now - comparison.began >= std::chrono::seconds(comparison.stop_after)) {
    return false;
  }
  const auto since = now - walker->last_reading;
  walker->last_reading = now;
  if (since < std::chrono::milliseconds(1) && walker->texts_between < 4096) {
    walker->texts_between *= 2;
  } else if (since > std::chrono::milliseconds(4) && walker->texts_between > 1) {
    walker->texts_between /= 2;
  }
  walker->next_reading = compared + walker->texts_between;
  if (now - walker->last_progress >= kProgressEvery) {
    walker->last_progress = now;
    walker->out->Flush();
    SendFrame(kFrameProgress,
              std::to_string(compared) + " " + std::to_string(comparison.reference_size));
  }
  return true;
}

}  // namespace

void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out) {
  Walker walker{comparison, &comparison->given, out};
  CompareOneText(Watched(&comparison->watched[0]), Watched(&comparison->watched[1]), text,
                 ReferenceWalk{WalkerFound, nullptr, &walker, true});
  ++comparison->given.texts;
}

void CompareOnReferenceSet(CopyComparison* comparison, OutputStream* out) {
  comparison->reference_size = ReferenceSetSize();
  Walker walker{comparison, &comparison->reference, out};
  walker.last_reading = std::chrono::steady_clock::now();
  walker.last_progress = walker.last_reading;
  const WalkEnd end =
      WalkReferenceSet(Watched(&comparison->watched[0]), Watched(&comparison->watched[1]),
                       ReferenceWalk{WalkerFound, Pace, &walker, true,
                                     &comparison->watched[0].watch->reference_text});
  comparison->reference.texts = end.compared;
  comparison->reference_whole = end.whole;
}

namespace {

std::string Plural(std::uint64_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::uint64_t Total(const DifferenceTally& tally) {
  return tally.differ[0] + tally.differ[1] + tally.differ[2];
}

// "calls that differ: DTSToD 3, DTSToTS 0, DTSToS 1", or "no call differs".
std::string Counts(const DifferenceTally& tally) {
  if (Total(tally) == 0) return "no call differs";
  std::string counts = "calls that differ:";
  for (std::size_t function = 0; function < 3; ++function) {
    counts += std::string(function == 0 ? " " : ", ") + kExports[function] + " " +
              std::to_string(tally.differ[function]);
  }
  return counts;
}

}  // namespace

int FinishComparison(const CopyComparison& comparison, OutputStream* out) {
  const std::uint64_t given = comparison.given.texts;
  const std::uint64_t differ = Total(comparison.given) + Total(comparison.reference);
  if (differ == 0 && comparison.reference_whole) {
    out->WriteLines(
        "the copies agree on the reference set" +
        (given == 0 ? std::string() : " and " + Plural(given, "text", "texts") + " given") + "\n");
    out->Flush();
    return kExitOk;
  }
  std::string lines;
  if (given > 0) {
    lines += "the texts given: " + std::to_string(given) + " compared; " +
             Counts(comparison.given) + "\n";
  }
  if (comparison.reference_whole) {
    lines += "the reference set: " + Plural(comparison.reference.texts, "text", "texts") +
             " compared; " + Counts(comparison.reference) + "\n";
  } else {
    lines += "the reference set: " + std::to_string(comparison.reference.texts) + " of its " +
             Plural(comparison.reference_size, "text", "texts") + " compared when --stop-after " +
             std::to_string(comparison.stop_after) + " ended the comparison; " +
             Counts(comparison.reference) + "\n";
  }
  if (differ > 0) {
    lines += "the copies differ on " + Plural(differ, "call", "calls") + "; the first " +
             std::to_string(kShownOfEachFunction) + " of each function are shown\n";
  } else {
    lines +=
        "the copies agree on every text compared, but not every text of the reference set "
        "was compared\n";
  }
  out->WriteLines(lines);
  out->Flush();
  return differ > 0 ? kExitCheckFailed : kExitStopped;
}

}  // namespace dtshost
