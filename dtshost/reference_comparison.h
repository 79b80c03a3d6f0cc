// reference_comparison.h -- the three functions of one source against another's, beyond the worked
// rows.
//
// The reference set is every date that a DateTimeString can write, from
// -999-01-01 to 9999-12-31, each with a time part, and the invalid date
// next to the end of each month; then texts generated to take every path of
// the scanner: short ones, ones that end at a page end, signs, white space,
// bytes 128 to 255, and parts shifted by a character. Years before -999 need
// five characters, which the year field cannot hold, so no text reaches
// their day numbers. A source is anything that gives the functions' results
// on the host's records: a loaded library, or the tool's own reference, the
// conversions' code compiled into the tool. The comparison knows no more of
// either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host_call.h"

namespace host {

// One source of results. `call` calls the function of `kind` on `records`,
// which LayOut has laid out for one text, and gives its status; the result
// is then in the records (SlotDate, SlotNumber, SlotText), and so are the
// rules of the calling convention that the call broke (CallRecords::broken,
// which a source that calls through no probe leaves 0). A call that broke
// one differs from every other, whatever it gave.
struct ResultSource {
  std::int32_t (*call)(void* context, ResultKind kind, CallRecords& records);
  void* context;
};

// The tool's own reference: the conversions' general paths, for any text.
ResultSource ConversionsReference();

// A text on which two sources differ, and what each gives there.
struct Difference {
  ResultKind kind;
  std::string text;       // the text's bytes
  std::string placement;  // where the text lay: empty for ordinary memory
  CallResult first;       // what the first source gives: its status and, for NoError, its result
  CallResult second;      // and the second
};

// The first `most` texts of the reference set on which `first` and
// `second` differ, in the set's order; empty when they agree on all.
std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most);

// The same walk, handing each difference to found(context, difference) as
// soon as it is found, so that none is lost if a source then ends the
// process.
using DifferenceFound = void (*)(void* context, const Difference& difference);
std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most,
                                                  DifferenceFound found, void* context);

// Whether `first` and `second` agree on `text`; the difference in
// `difference` when they do not.
bool AgreeOn(const ResultSource& first, const ResultSource& second, const char* text,
             Difference* difference);

}  // namespace host
