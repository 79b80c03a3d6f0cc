// result_table.cpp -- write a table for a person or for a spreadsheet.
#include "result_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "byte_runs.h"

namespace dtshost {

namespace {

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

// The characters of valid UTF-8 text, each sequence of 2 to 4 bytes one
// character; 0 when `text` is not valid UTF-8.
std::size_t Utf8Characters(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    i += length;
  }
  return characters;
}

// The sum of the sizes of the cells from `cell` to `end`, one after the
// other: for the few cells of a row, the loop that gcc would vectorize
// costs more than it saves. The empty asm, which the compiler must take to
// change `total`, keeps the loop scalar.
std::size_t TotalSize(const std::string_view* cell, const std::string_view* end) {
  std::size_t total = 0;
  for (; cell != end; ++cell) {
    total += cell->size();
    asm("" : "+r"(total));
  }
  return total;
}

}  // namespace

CellShape MeasureWithCare(std::string_view cell) {
  std::size_t controls = 0;
  unsigned bytes = 0;  // every byte or-ed together: a high bit says UTF-8 may be there
  for (const char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    controls += IsControl(byte);
    bytes |= byte;
  }
  // Valid UTF-8 takes a column a character; any other text a column a byte.
  const std::size_t characters = (bytes & 0x80) != 0 ? Utf8Characters(cell) : 0;
  return {controls, (characters != 0 ? characters : cell.size()) + 3 * controls};
}

char* WriteEscaped(std::string_view cell, char* at) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControl(byte)) {
      *at++ = c;
      continue;
    }
    *at++ = '\\';
    *at++ = 'x';
    *at++ = kHex[byte >> 4];
    *at++ = kHex[byte & 15];
  }
  return at;
}

char* WriteQuotedCsvCell(std::string_view cell, char* at) {
  *at++ = '"';
  // Most cells in quotes have a comma or a space at an end, and no quote:
  // copied at once, and written byte by byte, over the copy, only when a
  // quote is there to double.
  const auto quote = [](__m128i bytes) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')); };
  if (!CopyRunMarked(cell.data(), cell.size(), at, quote)) {
    at += cell.size();
    *at++ = '"';
    return at;
  }
  for (const char c : cell) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

std::string EscapeControls(std::string_view text) {
  const auto controls = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }));
  std::string escaped(text.size() + 3 * controls, '\0');
  WriteEscaped(text, escaped.data());
  return escaped;
}

TableWriter::TableWriter(std::vector<TableColumn> columns, TableFormat format, OutputStream* out)
    : columns_(std::move(columns)), format_(format), out_(out) {
  for (const TableColumn& column : columns_) {
    titles_.emplace_back(column.title);
    shapes_.push_back({column.title.size(), column.align_right});
    title_shapes_.push_back({column.title.size(), false});
  }
  row_.resize(columns_.size());
  no_plain_ = std::make_unique<bool[]>(columns_.size());
  if (format_ == TableFormat::Csv) {
    WriteCsv(titles_.data(), no_plain_.get());
  } else {
    held_.resize(columns_.size() * kWidthRows);
  }
}

void TableWriter::Hold(const std::string_view* cells) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    held_[held_rows_ * columns_.size() + i].assign(cells[i]);
  }
  if (++held_rows_ == kWidthRows) ChooseWidths();
}

void TableWriter::Flush() {
  // Widths from the titles alone would fit no row: wait for one.
  if (format_ == TableFormat::Aligned && !widths_chosen_ && held_rows_ > 0) ChooseWidths();
  out_->Flush();
}

void TableWriter::Finish() {
  if (format_ == TableFormat::Aligned && !widths_chosen_) ChooseWidths();
  out_->Flush();
}

void TableWriter::FinishAfterFault() {
  out_->QuietAfterFault();
  if (format_ == TableFormat::Aligned && !widths_chosen_) WriteHeld();
  out_->Flush();
}

void TableWriter::ChooseWidths() {
  WriteHeld();
  held_.clear();
  held_.shrink_to_fit();
}

// Measures the rows held, writes the titles and the rows, and holds no more
// rows. Nothing is allocated or freed here, for FinishAfterFault().
void TableWriter::WriteHeld() {
  const std::size_t count = columns_.size();
  for (std::size_t row = 0; row < held_rows_; ++row) {
    for (std::size_t i = 0; i < count; ++i) {
      shapes_[i].width = std::max(shapes_[i].width, Measure(held_[row * count + i]).width);
    }
  }
  widths_chosen_ = true;
  aligned_room_ = OutputStream::kLineEnd.size() + kOverfill;
  for (std::size_t i = 0; i < count; ++i) {
    title_shapes_[i].width = shapes_[i].width;
    aligned_room_ += shapes_[i].width + 2;
  }
  WriteAligned(titles_.data(), no_plain_.get(), title_shapes_.data());
  for (std::size_t row = 0; row < held_rows_; ++row) {
    for (std::size_t i = 0; i < count; ++i) row_[i] = held_[row * count + i];
    WriteAligned(row_.data(), no_plain_.get(), shapes_.data());
  }
  held_rows_ = 0;
}

void TableWriter::WriteAligned(const std::string_view* cells, const bool* plain,
                               const ColumnShape* shapes) {
  const std::string_view* const end = cells + shapes_.size();
  // The whole row goes into the stream's buffer at once: room for every
  // cell escaped (4 bytes a byte at most) and padded to its width, its
  // separator, the line end, and the spaces that OverfillSpaces writes
  // past its own.
  char* const start = out_->Reserve(aligned_room_ + 4 * TotalSize(cells, end));
  AlignedCells row{shapes};
  char* at = start;
  for (const std::string_view* cell = cells; cell != end; ++cell, ++plain) {
    at = row.Put(at, *cell, *plain ? CellShape{0, cell->size()} : Measure(*cell));
  }
  at = AlignedCells::Finish(at);
  out_->Commit(static_cast<std::size_t>(at - start));
}

std::size_t CsvRowRoom(const std::string_view* cells, std::size_t count) {
  // Every cell quoted, the commas and the line end.
  return OutputStream::kLineEnd.size() + 3 * count + 2 * TotalSize(cells, cells + count);
}

char* WriteCsvRow(const std::string_view* cells, const bool* plain, std::size_t count, char* at) {
  const std::string_view* const end = cells + count;
  for (const std::string_view* cell = cells; cell != end; ++cell, ++plain) {
    at = *plain ? CopyRun(cell->data(), cell->size(), at) : WriteCsvCell(*cell, at);
    *at++ = ',';
  }
  // The line end in place of the last comma.
  if (cells != end) --at;
  return CopyRun(OutputStream::kLineEnd.data(), OutputStream::kLineEnd.size(), at);
}

void TableWriter::WriteCsv(const std::string_view* cells, const bool* plain) {
  // The whole record goes into the stream's buffer at once.
  const std::size_t count = shapes_.size();
  char* const start = out_->Reserve(CsvRowRoom(cells, count));
  char* const end = WriteCsvRow(cells, plain, count, start);
  out_->Commit(static_cast<std::size_t>(end - start));
}

}  // namespace dtshost
