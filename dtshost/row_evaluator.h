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
class RowEvaluator {
 public:
  RowEvaluator(const host::LoadedLibrary& library,
               std::vector<const host::CatalogueFunction*> functions);

  // The columns of the rows, with their titles.
  std::vector<TableColumn> Columns() const;

  // Evaluates `text`, at most kLongestText characters without a NUL. The
  // cells stay valid until the next call. False when a function reported
  // an error status, which its cell then shows.
  bool Evaluate(const std::string_view& text);
  const std::string_view* cells() const { return cells_.data(); }
  // Which cells the tool wrote itself, as TableWriter::AddRow takes them:
  // the numbers and the dates.
  const bool* plain() const { return plain_.get(); }

 private:
  // One chosen function: what it is called with, and room for what it gives.
  struct Call {
    host::ResultKind kind;
    const char* export_name;        // what a fault message names
    std::uint32_t watch_entry = 0;  // where the watch holds the name (RunningExportAgain)
    std::size_t cell;               // its first cell in the row
    host::RepeatedCall call;        // a String stays in its buffer
    std::array<char, host::kShownNumberSize> number;
    std::array<char, kShownDateSize> date;
    std::string error;
  };
  void ShowError(Call& call, std::int32_t status);

  const host::LoadedLibrary& library_;
  std::vector<const host::CatalogueFunction*> functions_;
  std::array<char, kLongestText + 1> text_{};  // the text with its NUL
  // Set up once, never moved: each call's frame holds addresses in it.
  std::unique_ptr<Call[]> calls_;
  Call* calls_end_ = nullptr;
  std::vector<std::string_view> cells_;
  std::unique_ptr<bool[]> plain_;
};

}  // namespace dtshost
