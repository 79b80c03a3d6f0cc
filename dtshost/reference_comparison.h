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

namespace dtshost {

// One source of results. `call` calls the function of `kind` on `records`,
// which LayOut has laid out for one text, and gives its status; the result
// is then in the records (SlotDate, SlotNumber, SlotText), and so are the
// rules of the calling convention that the call broke (CallRecords::broken,
// which a source that calls through no probe leaves 0). A call that broke
// one differs from every other, whatever it gave.
struct ResultSource {
  std::int32_t (*call)(void* context, host::ResultKind kind, host::CallRecords& records);
  void* context;
};

// The tool's own reference: the conversions' general paths, for any text.
ResultSource ConversionsReference();

// A text on which two sources differ, and what each gives there.
struct Difference {
  host::ResultKind kind;
  std::string text;         // the text's bytes
  std::string placement;    // where the text lay: empty for ordinary memory
  host::CallResult first;   // what the first source gives: its status and, for NoError, its result
  host::CallResult second;  // and the second
  // What each call wrote outside its result, in words ("writes into the
  // ParamEntry"); empty when it wrote nothing there. A walk that is not
  // fenced (ReferenceWalk::fenced) looks just past a String call's buffer
  // alone.
  std::string first_strays;
  std::string second_strays;
};

// What a walk of the reference set does with what it finds.
struct ReferenceWalk {
  // Each call on which the sources differ, as soon as it is found; every
  // one, so a text that the set reaches in two ways or places is handed on
  // each time that the sources differ on it.
  void (*differs)(void* context, const Difference& difference) = nullptr;
  // Asked before each text, with the texts compared so far; false ends the
  // walk there. nullptr: the walk goes to the set's end.
  bool (*go_on)(void* context, std::uint64_t compared) = nullptr;
  void* context = nullptr;
  // Whether each call is also held to the records: nothing written outside
  // the return slot, the String buffer's result and its NUL. A call that
  // writes elsewhere differs, whatever the other source does.
  bool fenced = false;
  // Where the walk says which text it compares now: 1 + the texts compared
  // before it, a store a text, and 0 once the walk ends; memory that a
  // supervisor reads after a call that never returned, and names the text
  // with ReferenceSetText. nullptr: nowhere.
  volatile std::uint32_t* at_text = nullptr;
};

// How far a walk got.
struct WalkEnd {
  std::uint64_t compared = 0;  // the texts compared, each placement of a text counted
  bool whole = false;          // the walk reached the set's end
};

// Both sources on each text of the reference set, in the set's order.
WalkEnd WalkReferenceSet(const ResultSource& first, const ResultSource& second,
                         const ReferenceWalk& walk);

// Both sources on one text, as the walk compares each of the set's.
void CompareOneText(const ResultSource& first, const ResultSource& second, const char* text,
                    const ReferenceWalk& walk);

// The texts of the reference set, counted as WalkEnd::compared counts them.
std::uint64_t ReferenceSetSize();

// The text that a walk compares after `compared` others, and where it lay
// (Difference::placement); false when the set has no such text. The set
// is made again up to it, which takes as long as ReferenceSetSize.
bool ReferenceSetText(std::uint64_t compared, std::string* text, std::string* placement);

// The first `most` texts of the reference set on which `first` and
// `second` differ, in the set's order, each text with its results once;
// empty when they agree on all. The walk says its text at `at_text`
// (ReferenceWalk::at_text).
std::vector<Difference> DifferencesOnReferenceSet(const ResultSource& first,
                                                  const ResultSource& second, std::size_t most,
                                                  volatile std::uint32_t* at_text = nullptr);

// Whether `first` and `second` agree on `text`, held to the records when
// `fenced`; the first difference in `difference` when they do not.
bool AgreeOn(const ResultSource& first, const ResultSource& second, const char* text,
             Difference* difference, bool fenced = false);

}  // namespace dtshost
