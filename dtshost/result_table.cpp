// result_table.cpp -- write a table for a person or for a spreadsheet.
#include "result_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace host {

namespace {

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

// The characters of valid UTF-8 text, each sequence of 2 to 4 bytes one
// character; 0 when `text` is not valid UTF-8. Out of line: the common cell
// is ASCII, and its measure stays short.
[[gnu::noinline]] std::size_t Utf8Characters(std::string_view text) {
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

struct CellShape {
  std::size_t controls;  // control characters, each shown as \xNN
  std::size_t width;     // the columns that the cell takes, shown so
};

// Whether four bytes hold a byte below 32, a 127 or a byte of 128 and above:
// a byte below 32 borrows in word - 0x20202020, a 127 becomes 0 in del and
// borrows in del - 0x01010101, and a high byte has its high bit. A borrow
// only ever flags a byte above one that is flagged rightly.
constexpr bool MayNeedCare(std::uint32_t word) {
  const std::uint32_t del = word ^ 0x7F7F7F7Fu;
  return (((word - 0x20202020u) | word | ((del - 0x01010101u) & ~del)) & 0x80808080u) != 0;
}

std::uint32_t FourBytesAt(std::string_view cell, std::size_t at) {
  std::uint32_t word;
  std::memcpy(&word, cell.data() + at, sizeof word);
  return word;
}

CellShape Measure(std::string_view cell) {
  // The common cell, printable ASCII of 4 bytes or more: four bytes at a
  // time, the last four overlapping the word before them.
  const std::size_t size = cell.size();
  if (size >= 4) {
    std::size_t at = 0;
    while (at + 4 <= size && !MayNeedCare(FourBytesAt(cell, at))) at += 4;
    if (at + 4 > size && !MayNeedCare(FourBytesAt(cell, size - 4))) return {0, size};
  }
  std::size_t controls = 0;
  unsigned bytes = 0;  // every byte or-ed together: a high bit says UTF-8 may be there
  for (const char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    controls += IsControl(byte);
    bytes |= byte;
  }
  // Valid UTF-8 takes a column a character; any other text a column a byte.
  const std::size_t characters = (bytes & 0x80) != 0 ? Utf8Characters(cell) : 0;
  return {controls, (characters != 0 ? characters : size) + 3 * controls};
}

// The width of a cell once each control character is shown as \xNN.
std::size_t VisibleWidth(std::string_view cell) {
  return Measure(cell).width;
}

// Writes `cell` from `at` on with each control character as \xNN; returns the end.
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

bool NeedsQuotes(std::string_view cell) {
  if (cell.empty()) return false;
  if (cell.front() == ' ' || cell.back() == ' ') return true;
  // Any byte up to '"' or a comma; the test of one comparison, then three.
  for (const char c : cell) {
    if (static_cast<unsigned char>(c) <= ',' && (c == ',' || c == '"' || c == '\r' || c == '\n')) {
      return true;
    }
  }
  return false;
}

void WriteQuoted(std::string_view cell, OutputStream* out) {
  if (!NeedsQuotes(cell)) {
    out->Write(cell);
    return;
  }
  out->Put('"');
  for (const char c : cell) {
    if (c == '"') out->Put('"');
    out->Put(c);
  }
  out->Put('"');
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  const auto controls = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }));
  std::string escaped(text.size() + 3 * controls, '\0');
  WriteEscaped(text, escaped.data());
  return escaped;
}

TableWriter::TableWriter(std::vector<TableColumn> columns, TableFormat format, OutputStream* out)
    : columns_(std::move(columns)), format_(format), out_(out) {
  std::vector<std::string_view> titles;
  for (const TableColumn& column : columns_) {
    titles.push_back(column.title);
    widths_.push_back(column.title.size());
  }
  if (format_ == TableFormat::Csv) {
    WriteCsv(titles.data());
  } else {
    held_.resize(columns_.size() * kWidthRows);
  }
}

void TableWriter::AddRow(const std::string_view* cells) {
  if (format_ == TableFormat::Csv) {
    WriteCsv(cells);
    return;
  }
  if (widths_chosen_) {
    WriteAligned(cells, false);
    return;
  }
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

void TableWriter::ChooseWidths() {
  const std::size_t count = columns_.size();
  for (std::size_t row = 0; row < held_rows_; ++row) {
    for (std::size_t i = 0; i < count; ++i) {
      widths_[i] = std::max(widths_[i], VisibleWidth(held_[row * count + i]));
    }
  }
  widths_chosen_ = true;
  std::vector<std::string_view> cells;
  for (const TableColumn& column : columns_) cells.push_back(column.title);
  WriteAligned(cells.data(), true);
  for (std::size_t row = 0; row < held_rows_; ++row) {
    for (std::size_t i = 0; i < count; ++i) cells[i] = held_[row * count + i];
    WriteAligned(cells.data(), false);
  }
  held_.clear();
  held_.shrink_to_fit();
  held_rows_ = 0;
}

void TableWriter::WriteAligned(const std::string_view* cells, bool titles) {
  // The whole row goes into the stream's buffer at once: room for every
  // cell escaped and padded, its separator, and the line end.
  std::size_t room = OutputStream::kLineEnd.size();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    room += 2 + std::max(widths_[i], 4 * cells[i].size());
  }
  char* const start = out_->Reserve(room);
  char* at = start;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const std::string_view cell = cells[i];
    const auto [controls, width] = Measure(cell);
    const std::size_t padding = widths_[i] > width ? widths_[i] - width : 0;
    const bool right = columns_[i].align_right && !titles;
    if (i > 0) at = std::fill_n(at, 2, ' ');
    if (right) at = std::fill_n(at, padding, ' ');
    at = controls == 0 ? std::copy(cell.begin(), cell.end(), at) : WriteEscaped(cell, at);
    if (!right && i + 1 < columns_.size()) at = std::fill_n(at, padding, ' ');
  }
  at = std::copy(OutputStream::kLineEnd.begin(), OutputStream::kLineEnd.end(), at);
  out_->Commit(static_cast<std::size_t>(at - start));
}

void TableWriter::WriteCsv(const std::string_view* cells) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out_->Put(',');
    WriteQuoted(cells[i], out_);
  }
  out_->EndLine();
}

}  // namespace host
