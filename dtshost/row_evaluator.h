// row_evaluator.h -- one DateTimeString through the chosen functions, as a row of cells.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar_date.h"
#include "catalogue_reader.h"
#include "host_call.h"
#include "input_lines.h"
#include "loaded_library.h"
#include "result_table.h"

namespace dtshost {

// The row is the text, then each function's result; a Date adds the
// calendar date it stands for. Nothing is allocated per row, but for an
// error status.
//
// The cells are written straight where the row goes (a record of the
// ring, a CSV line), through a sink that knows that place's layout: the
// tool's numbers and dates are written there in place, and nothing is
// copied twice. A sink has
//   char* Text(char* at, std::string_view text): a cell of any text;
//   char* Open(char* at): where a plain cell's bytes start (printable
//     ASCII without a comma or a quote, and without a space at either
//     end, as the tool's own numbers and dates are);
//   char* Close(char* opened, char* end): the plain cell ended at `end`;
//   char* Finish(char* at): the row ended;
// each returning where the row goes on.
class RowEvaluator {
 public:
  RowEvaluator(const host::LoadedLibrary& library,
               std::vector<const host::CatalogueFunction*> functions);

  // The columns of the rows, with their titles.
  std::vector<TableColumn> Columns() const;

  // Calls each function on `text`, at most kLongestText characters without
  // a NUL, which stays where it is until the row is written. False when a
  // function reported an error status, which its cell then shows.
  bool Evaluate(const std::string_view& text);

  // The most bytes that WriteRow writes for the row that Evaluate worked
  // out, for any sink: its text cells each as CSV quotes them at worst,
  // three bytes beside each cell, the line end.
  std::size_t RowRoom() const { return fixed_room_ + 2 * text_bytes_; }
  // The most for an aligned row, its text cells escaped (4 bytes a byte
  // at most), beside `laid_out`, the room of the widths, the separators
  // and what AlignedCells writes past them.
  std::size_t AlignedRowRoom(std::size_t laid_out) const {
    return laid_out + fixed_room_ + 4 * text_bytes_;
  }

  // Writes the row that Evaluate worked out from `at` on through `sink`;
  // returns its end.
  template <typename Sink>
  char* WriteRow(char* at, Sink&& sink) const;

 private:
  // One chosen function: what it is called with, and what it gave.
  struct Call {
    host::ResultKind kind;
    const char* export_name;        // what a fault message names
    std::uint32_t watch_entry = 0;  // where the watch holds the name (RunningExportAgain)
    host::RepeatedCall call;        // a String stays in its buffer
    std::int32_t status = 0;
    std::string_view text;  // a String's, or the words of an error status
    std::string error;
  };
  void ShowError(Call& call, std::int32_t status);

  const host::LoadedLibrary& library_;
  std::vector<const host::CatalogueFunction*> functions_;
  std::array<char, kLongestText + 1> text_{};  // the text with its NUL
  std::string_view given_;                     // the text where the caller keeps it
  // Set up once, never moved: each call's frame holds addresses in it.
  std::unique_ptr<Call[]> calls_;
  Call* calls_end_ = nullptr;
  std::size_t fixed_room_ = 0;  // RowRoom's bytes but those of the text cells
  std::size_t text_bytes_ = 0;  // the text cells' bytes, as they are
};

// The tool's numbers and dates are written in place: AlignedCells moves them.
static_assert(host::kShownNumberSize <= kInPlaceReach && kShownDateSize <= kInPlaceReach);

template <typename Sink>
char* RowEvaluator::WriteRow(char* at, Sink&& sink) const {
  at = sink.Text(at, given_);
  for (const Call* c = calls_.get(); c != calls_end_; ++c) {
    const Call& call = *c;
    const host::CallRecords& records = call.call.records;
    if (call.status != DTSCONV_NO_ERROR || call.kind == host::ResultKind::String) {
      at = sink.Text(at, call.text);
      // A Date that failed has no calendar date: an empty cell.
      if (call.status != DTSCONV_NO_ERROR && call.kind == host::ResultKind::Date) {
        char* const empty = sink.Open(at);
        at = sink.Close(empty, empty);
      }
      continue;
    }
    char* cell = sink.Open(at);
    if (call.kind == host::ResultKind::Number) {
      at = sink.Close(cell, host::WriteNumber(host::SlotNumber(records), cell));
      continue;
    }
    const std::int32_t date = host::SlotDate(records);
    at = sink.Close(cell, host::WriteDate(date, cell));
    cell = sink.Open(at);
    at = sink.Close(cell, WriteDayNumber(date, cell));
  }
  return sink.Finish(at);
}

}  // namespace dtshost
