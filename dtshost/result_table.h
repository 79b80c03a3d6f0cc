// result_table.h -- rows of text cells, written aligned or as CSV as they come.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_runs.h"
#include "output_stream.h"

namespace dtshost {

struct TableColumn {
  std::string title;
  bool align_right = false;  // numbers line up on their last digit
};

enum class TableFormat {
  // Columns padded to a common width, two spaces apart; control characters
  // in a cell are shown as \xNN so that they cannot break the alignment.
  // Valid UTF-8 is counted a column a character, other text a column a byte.
  Aligned,
  // Comma-separated values with a title row. A cell that holds a comma, a
  // quote, a line break or space at either end is quoted, its quotes doubled.
  Csv,
};

// `text` with each control character shown as \xNN, as the aligned table
// shows a cell.
std::string EscapeControls(std::string_view text);

// One CSV record of `count` cells, `plain` as TableWriter::AddRow takes it,
// for a writer that puts it elsewhere than an OutputStream: the room that
// it may take, then the record written from `at` on, its end returned.
std::size_t CsvRowRoom(const std::string_view* cells, std::size_t count);
char* WriteCsvRow(const std::string_view* cells, const bool* plain, std::size_t count, char* at);

// Writes `cell` from `at` on as CSV gives it, in quotes when it needs them;
// returns the end. At most 2 x its size + 2 characters.
char* WriteCsvCell(std::string_view cell, char* at);

// The cells of a CSV record as RowEvaluator::WriteRow writes them
// (row_evaluator.h says what a sink does), the same bytes as WriteCsvRow.
struct CsvCells {
  char* Text(char* at, std::string_view text) const {
    at = WriteCsvCell(text, at);
    *at = ',';
    return at + 1;
  }
  char* Open(char* at) const { return at; }
  char* Close(char*, char* end) const {
    *end = ',';
    return end + 1;
  }
  // The line end in place of the last comma.
  char* Finish(char* at) const {
    return CopyRun(OutputStream::kLineEnd.data(), OutputStream::kLineEnd.size(), at - 1);
  }
};

// Writes a table to an OutputStream row by row, in constant memory. The
// aligned table takes its column widths from its first rows: it holds up to
// kWidthRows of them, or fewer when Flush() comes first (before a read that
// would wait); a longer cell later pushes the rest of its row to the right.
// Each row goes into the stream whole, so that the stream always ends at
// the end of a row.
class TableWriter {
 public:
  static constexpr std::size_t kWidthRows = 1000;

  TableWriter(std::vector<TableColumn> columns, TableFormat format, OutputStream* out);

  // One cell per column. With `plain`, each cell i for which plain[i] is
  // true is printable ASCII without a comma or a quote, and without a space
  // at either end (as the tool's own numbers and dates are): it is written
  // as it is, unexamined.
  void AddRow(const std::string_view* cells, const bool* plain = nullptr) {
    if (plain == nullptr) plain = no_plain_.get();
    if (format_ == TableFormat::Csv) {
      WriteCsv(cells, plain);
    } else if (widths_chosen_) {
      WriteAligned(cells, plain, shapes_.data());
    } else {
      Hold(cells);
    }
  }
  // A row that another writer gave the bytes of, as this one would have
  // written it (WriteCsvRow). An aligned table's rows held so far go first.
  void AddWrittenRow(std::string_view bytes) {
    if (format_ == TableFormat::Aligned && !widths_chosen_) ChooseWidths();
    // A row is a few dozen bytes, for which memcpy's set-up costs more than the copy.
    char* const at = out_->Reserve(bytes.size());
    CopyRun(bytes.data(), bytes.size(), at);
    out_->Commit(bytes.size());
  }
  // Writes every row held so far, choosing the widths from them if they are
  // not yet chosen and some rows are held, and flushes the stream: for when
  // the input pauses.
  void Flush();
  // Writes what is held, the title row at least, and flushes the stream.
  void Finish();
  // Finish() for a fault in the library, which ends the tool: the rows
  // held are written with the widths of the rows so far, and nothing is
  // allocated or reported, so that a fault handler may call it.
  void FinishAfterFault();

 private:
  // What a row's writer reads of a column, kept together: the row is
  // written through a char*, which may alias anything, so it reloads them.
  struct ColumnShape {
    std::size_t width;  // the title's, then the widest of the first rows
    bool align_right;
  };

  void Hold(const std::string_view* cells);
  void ChooseWidths();
  void WriteHeld();
  void WriteAligned(const std::string_view* cells, const bool* plain, const ColumnShape* shapes);
  void WriteCsv(const std::string_view* cells, const bool* plain);

  std::vector<TableColumn> columns_;
  TableFormat format_;
  OutputStream* out_;
  bool widths_chosen_ = false;
  // The room of an aligned row but its cells' bytes: the widths, the
  // separators, the line end and the spaces written over.
  std::size_t aligned_room_ = 0;
  std::vector<ColumnShape> shapes_;
  std::vector<ColumnShape> title_shapes_;  // the same widths, every title aligned left
  std::unique_ptr<bool[]> no_plain_;       // a row of cells none of which is plain
  std::vector<std::string_view> titles_;
  std::vector<std::string_view> row_;  // a held row's cells, as they are written
  std::vector<std::string> held_;      // the first rows' cells, row after row
  std::size_t held_rows_ = 0;
};

}  // namespace dtshost
