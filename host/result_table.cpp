// result_table.cpp -- write a table for a person or for a spreadsheet.
#include "host/result_table.h"

#include <algorithm>

namespace host {

namespace {

bool IsControl(unsigned char byte) {
  return byte < 32 || byte == 127;
}

std::size_t ControlCount(std::string_view cell) {
  // Most cells have none: one pass without a branch says so.
  unsigned char any = 0;
  for (const char c : cell) any |= IsControl(static_cast<unsigned char>(c));
  if (any == 0) return 0;
  std::size_t count = 0;
  for (const char c : cell) count += IsControl(static_cast<unsigned char>(c));
  return count;
}

// The width of a cell once each control character is shown as \xNN.
std::size_t VisibleWidth(std::string_view cell) {
  return cell.size() + 3 * ControlCount(cell);
}

void WriteEscaped(std::string_view cell, OutputStream* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // the start of the run not yet written
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cell[i]);
    if (!IsControl(byte)) continue;
    out->Write(cell.substr(plain, i - plain));
    const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    out->Write(std::string_view(escaped, sizeof escaped));
    plain = i + 1;
  }
  out->Write(cell.substr(plain));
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
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const std::size_t controls = ControlCount(cells[i]);
    const std::size_t width = cells[i].size() + 3 * controls;
    const std::size_t padding = widths_[i] > width ? widths_[i] - width : 0;
    const bool right = columns_[i].align_right && !titles;
    if (i > 0) out_->Write("  ");
    if (right) out_->Pad(padding);
    if (controls == 0) {
      out_->Write(cells[i]);
    } else {
      WriteEscaped(cells[i], out_);
    }
    if (!right && i + 1 < columns_.size()) out_->Pad(padding);
  }
  out_->EndLine();
}

void TableWriter::WriteCsv(const std::string_view* cells) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out_->Put(',');
    WriteQuoted(cells[i], out_);
  }
  out_->EndLine();
}

}  // namespace host
