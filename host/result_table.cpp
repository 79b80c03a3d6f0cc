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

std::size_t ControlCount(std::string_view cell) {
  // Four bytes at a time up to the first word that holds a byte below 32 or
  // a 127 (the usual tests for a byte below n and for a zero byte).
  std::size_t i = 0;
  for (; i + 4 <= cell.size(); i += 4) {
    std::uint32_t word;
    std::memcpy(&word, cell.data() + i, sizeof word);
    const std::uint32_t below_32 = (word - 0x20202020u) & ~word & 0x80808080u;
    const std::uint32_t del = word ^ 0x7F7F7F7Fu;
    if ((below_32 | ((del - 0x01010101u) & ~del & 0x80808080u)) != 0) break;
  }
  std::size_t count = 0;
  for (const char c : cell.substr(i)) count += IsControl(static_cast<unsigned char>(c));
  return count;
}

// The width of a cell once each control character is shown as \xNN.
std::size_t VisibleWidth(std::string_view cell) {
  return cell.size() + 3 * ControlCount(cell);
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
    const std::size_t controls = ControlCount(cell);
    const std::size_t width = cell.size() + 3 * controls;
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
