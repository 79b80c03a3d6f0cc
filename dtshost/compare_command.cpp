// compare_command.cpp -- two copies of the library compared in a worker, its lines laid out for a
// terminal.
#include "compare_command.h"

#include <vector>

namespace host {

namespace {

constexpr const char* kOtherName = "the other copy";

// Each line goes out as soon as it is written: if a copy then ends the
// worker, the tool has every difference found before.
void WriteDifference(const Difference& difference, CopyComparison* comparison, OutputStream* out) {
  if (comparison->shown == kDifferencesShown) {
    comparison->more = true;
    return;
  }
  ++comparison->shown;
  out->WriteLines("differs  " + DescribeDifference(difference, kOtherName) + "\n");
  out->Flush();
}

bool Usable(const LoadedLibrary& library, LibraryEntries* entries, std::string* error) {
  std::string missing;
  if (FindEntries(library, entries, &missing)) return true;
  *error = library.path() + ": the library is not usable: it lacks the exports " + missing;
  return false;
}

std::size_t IndexOf(ResultKind kind) {
  return kind == ResultKind::Date ? 0 : kind == ResultKind::String ? 1 : 2;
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

bool CompareOnReferenceSet(const LoadedLibrary& first, const LoadedLibrary& second,
                           WorkerWatch* watch, CopyComparison* comparison, OutputStream* out,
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
  // One past the differences shown tells whether there are more; each is
  // written as it is found.
  struct Writer {
    CopyComparison* comparison;
    OutputStream* out;
  } writer{comparison, out};
  DifferencesOnReferenceSet(
      Watched(&comparison->watched[0]), Watched(&comparison->watched[1]), kDifferencesShown + 1,
      [](void* context, const Difference& difference) {
        auto* to = static_cast<Writer*>(context);
        WriteDifference(difference, to->comparison, to->out);
      },
      &writer);
  return true;
}

void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out) {
  ++comparison->lines;
  Difference difference;
  // Past the differences shown, one more only says that there are more.
  if (comparison->more) return;
  if (!AgreeOn(Watched(&comparison->watched[0]), Watched(&comparison->watched[1]), text,
               &difference)) {
    WriteDifference(difference, comparison, out);
  }
}

bool FinishComparison(const CopyComparison& comparison, OutputStream* out) {
  const std::string where =
      "the reference set" + (comparison.lines == 0
                                 ? std::string()
                                 : " and " + std::to_string(comparison.lines) +
                                       (comparison.lines == 1 ? " text" : " texts") + " given");
  if (comparison.shown == 0) {
    out->WriteLines("the copies agree on " + where + "\n");
  } else if (comparison.more) {
    out->WriteLines("the copies differ on " + where + "; the first " +
                    std::to_string(comparison.shown) + " differences are shown\n");
  } else {
    out->WriteLines("the copies differ on " + where + ": " + std::to_string(comparison.shown) +
                    (comparison.shown == 1 ? " difference\n" : " differences\n"));
  }
  out->Flush();
  return comparison.shown == 0;
}

}  // namespace host
