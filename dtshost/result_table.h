// result_table.h -- rows of text cells, written aligned or as CSV as they come.
#pragma once

#include <emmintrin.h>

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

// 0xFF in each lane of a comma, a quote, a carriage return or a line feed.
inline __m128i QuotedByte(__m128i bytes) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
}

// Writes `cell` from `at` on in quotes, its quotes doubled; returns the end.
// Out of line: few cells need it.
char* WriteQuotedCsvCell(std::string_view cell, char* at);

// Writes `cell` from `at` on as CSV gives it, in quotes when it needs them;
// returns the end. At most 2 x its size + 2 characters. The common cell is
// copied as it is tested; one that needs quotes is written again, over the
// copy. Inline: the worker writes a few on every row.
inline char* WriteCsvCell(std::string_view cell, char* at) {
  if (cell.empty()) return at;
  if (cell.front() != ' ' && cell.back() != ' ' &&
      !CopyRunMarked(cell.data(), cell.size(), at, QuotedByte)) {
    return at + cell.size();
  }
  return WriteQuotedCsvCell(cell, at);
}

// The cells of a CSV record as RowEvaluator::WriteRow writes them
// (row_evaluator.h says what a sink does), the same bytes as WriteCsvRow.
struct CsvCells {
  static char* Text(char* at, std::string_view text) {
    at = WriteCsvCell(text, at);
    *at = ',';
    return at + 1;
  }
  static char* Open(char* at) { return at; }
  static char* Close(char*, char* end) {
    *end = ',';
    return end + 1;
  }
  // The line end in place of the last comma.
  static char* Finish(char* at) {
    return CopyRun(OutputStream::kLineEnd.data(), OutputStream::kLineEnd.size(), at - 1);
  }
};

// What an aligned table shows of a cell.
struct CellShape {
  std::size_t controls;  // control characters, each shown as \xNN
  std::size_t width;     // the columns that the cell takes, shown so
};

// 0xFF in each lane of a byte below 32, of 127 or of 128 and above (a
// signed byte below 32): the bytes that may take another width than one
// column a byte.
inline __m128i MayNeedCare(__m128i bytes) {
  return _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')),
                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8(127)));
}

// The shape of a cell that is not printable ASCII. Out of line: the
// common cell is, and its measure stays short.
[[gnu::noinline]] CellShape MeasureWithCare(std::string_view cell);

inline CellShape Measure(std::string_view cell) {
  // The common cell, printable ASCII, is tested 16 bytes at a time.
  if (!AnyByte(cell.data(), cell.size(), MayNeedCare)) return {0, cell.size()};
  return MeasureWithCare(cell);
}

// Writes `cell` from `at` on with each control character as \xNN; returns the end.
char* WriteEscaped(std::string_view cell, char* at);

// A column of an aligned table as its rows are written: kept together, as
// a row is written through a char*, which may alias anything, and reloads them.
struct ColumnShape {
  std::size_t width;  // the title's, then the widest of the first rows
  bool align_right;   // numbers line up on their last digit
};

// How far past a padded cell written in place AlignedCells writes.
inline constexpr std::size_t kInPlaceReach = 32;

// The cells of an aligned row, one after the other, as TableWriter writes
// them, and as RowEvaluator::WriteRow does (row_evaluator.h says what a
// sink does): each padded to its column's width, two spaces apart, with
// no spaces after the last. It writes up to kOverfill bytes past the
// row's end, and, for a cell written in place (Open, Close), up to
// kInPlaceReach bytes past its padded start.
struct AlignedCells {
  const ColumnShape* shape;  // the next cell's column
  // The spaces due before the next cell: the padding of a left-aligned
  // cell, the separator, and the padding of a right-aligned one.
  std::size_t spaces = 0;

  // A cell of `measured` shape. Always inline: out of line, the row's
  // state would go through memory on every cell.
  [[gnu::always_inline]] char* Put(char* at, std::string_view cell, CellShape measured) {
    const std::size_t padding = shape->width > measured.width ? shape->width - measured.width : 0;
    if (shape->align_right) spaces += padding;
    OverfillSpaces(at, spaces);
    at += spaces;
    at = measured.controls == 0 ? CopyRun(cell.data(), cell.size(), at) : WriteEscaped(cell, at);
    spaces = shape->align_right ? 2 : 2 + padding;
    ++shape;
    return at;
  }
  // A cell of any text. In a left-aligned column, whose spaces before it
  // do not depend on its width, it is measured as it is copied, in one
  // pass, and written again, escaped, in the rare case that needs it.
  char* Text(char* at, std::string_view text) {
    if (shape->align_right) return Put(at, text, Measure(text));
    OverfillSpaces(at, spaces);
    at += spaces;
    CellShape measured{0, text.size()};
    if (CopyRunMarked(text.data(), text.size(), at, MayNeedCare)) {
      measured = MeasureWithCare(text);
      if (measured.controls != 0) WriteEscaped(text, at);
    }
    spaces = 2 + (shape->width > measured.width ? shape->width - measured.width : 0);
    ++shape;
    return at + text.size() + 3 * measured.controls;
  }
  // A plain cell of at most kInPlaceReach bytes, written in place: the spaces before
  // it go first, and a right-aligned cell moves to the right by its
  // padding once its width is known.
  char* Open(char* at) const {
    OverfillSpaces(at, spaces);
    return at + spaces;
  }
  char* Close(char* opened, char* end) {
    const auto width = static_cast<std::size_t>(end - opened);
    const std::size_t padding = shape->width > width ? shape->width - width : 0;
    if (shape->align_right && padding != 0) {
      static_assert(kInPlaceReach == 32, "two registers' worth");
      const __m128i first = byte_runs::Load16(opened);
      const __m128i second = byte_runs::Load16(opened + 16);
      OverfillSpaces(opened, padding);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(opened + padding), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(opened + padding + 16), second);
      end += padding;
    }
    spaces = shape->align_right ? 2 : 2 + padding;
    ++shape;
    return end;
  }
  static char* Finish(char* at) {
    return CopyRun(OutputStream::kLineEnd.data(), OutputStream::kLineEnd.size(), at);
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
  // Always inline: the tool takes every row so.
  [[gnu::always_inline]] void AddWrittenRow(std::string_view bytes) {
    if (format_ == TableFormat::Aligned && !widths_chosen_) ChooseWidths();
    // A row is a few dozen bytes, for which memcpy's set-up costs more than the copy.
    char* const at = out_->Reserve(bytes.size());
    CopyLongRun(bytes.data(), bytes.size(), at);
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
  // An aligned table's columns once their widths are chosen, for a writer
  // that lays out the rows that follow as this one would; else nullptr.
  const ColumnShape* ChosenShapes() const {
    return format_ == TableFormat::Aligned && widths_chosen_ ? shapes_.data() : nullptr;
  }

 private:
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
