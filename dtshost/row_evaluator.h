// row_evaluator.h -- one DateTimeString through the chosen functions, as a row of cells.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calendar_date.h"
#include "catalogue_reader.h"
#include "host_call.h"
#include "input_lines.h"
#include "loaded_library.h"
#include "result_table.h"

namespace host {

// The row is the text, then each function's result; a Date adds the
// calendar date it stands for. Nothing is allocated per row, but for an
// error status.
class RowEvaluator {
 public:
  RowEvaluator(const LoadedLibrary& library, std::vector<const CatalogueFunction*> functions);

  // The columns of the rows, with their titles.
  std::vector<TableColumn> Columns() const;

  // Evaluates `text`, at most kLongestText characters without a NUL. The
  // cells stay valid until the next call. False when a function reported
  // an error status, which its cell then shows.
  bool Evaluate(std::string_view text);
  const std::string_view* cells() const { return cells_.data(); }

 private:
  // Room for each cell that is not the text itself: a number or a date.
  using Shown = std::array<char, kShownNumberSize + kShownDateSize>;

  const LoadedLibrary& library_;
  std::vector<const CatalogueFunction*> functions_;
  std::array<char, kLongestText + 1> text_{};  // the text with its NUL
  std::vector<CallRecords> records_;           // one per function: a String stays in its buffer
  std::vector<std::string_view> cells_;
  std::vector<Shown> shown_;
  std::vector<std::string> errors_;
  std::vector<const char*> export_names_;  // what a fault message names, per function
};

}  // namespace host
