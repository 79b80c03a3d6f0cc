// compare_command.cpp -- lay the differences of two copies of the library out for a terminal.
#include "compare_command.h"

#include <vector>

namespace host {

namespace {

constexpr const char* kOtherName = "the other copy";

void WriteDifference(const Difference& difference, CopyComparison* comparison, OutputStream* out) {
  if (comparison->shown == kDifferencesShown) {
    comparison->more = true;
    return;
  }
  ++comparison->shown;
  out->WriteLines("differs  " + DescribeDifference(difference, kOtherName) + "\n");
}

bool Usable(const LoadedLibrary& library, LibraryEntries* entries, std::string* error) {
  std::string missing;
  if (FindEntries(library, entries, &missing)) return true;
  *error = library.path() + ": the library is not usable: it lacks the exports " + missing;
  return false;
}

}  // namespace

bool CompareOnReferenceSet(const LoadedLibrary& first, const LoadedLibrary& second,
                           CopyComparison* comparison, OutputStream* out, std::string* error) {
  if (!Usable(first, &comparison->first, error) || !Usable(second, &comparison->second, error)) {
    return false;
  }
  // A fault names the copy whose export ran.
  comparison->second.running[0] = "DTSToD of the other copy";
  comparison->second.running[1] = "DTSToTS of the other copy";
  comparison->second.running[2] = "DTSToS of the other copy";
  out->WriteLines(first.path() + "\ncompared with " + second.path() + "\n");
  out->Flush();
  // One past the differences shown tells whether there are more.
  const std::vector<Difference> found = DifferencesOnReferenceSet(
      LibrarySource(&comparison->first), LibrarySource(&comparison->second), kDifferencesShown + 1);
  for (const Difference& difference : found) WriteDifference(difference, comparison, out);
  return true;
}

void CompareOnText(const char* text, CopyComparison* comparison, OutputStream* out) {
  ++comparison->lines;
  Difference difference;
  // Past the differences shown, one more only says that there are more.
  if (comparison->more) return;
  if (!AgreeOn(LibrarySource(&comparison->first), LibrarySource(&comparison->second), text,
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
