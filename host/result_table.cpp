// result_table.cpp -- print a ResultTable for a person or for a spreadsheet.
#include "host/result_table.h"

#include <algorithm>

namespace host {

namespace {

std::string Visible(const std::string& cell) {
  std::string shown;
  for (const char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string Quoted(const std::string& cell) {
  const bool needs_quotes = cell.find_first_of(",\"\r\n") != std::string::npos ||
                            (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!needs_quotes) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

void PrintAligned(const ResultTable& table, std::FILE* out) {
  std::vector<std::vector<std::string>> shown;
  std::vector<std::size_t> widths;
  for (const TableColumn& column : table.columns) widths.push_back(column.title.size());
  for (const std::vector<std::string>& row : table.rows) {
    shown.emplace_back();
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      shown.back().push_back(Visible(row[i]));
      widths[i] = std::max(widths[i], shown.back().back().size());
    }
  }
  const auto print_row = [&](const std::vector<std::string>& cells, bool titles) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::size_t padding = widths[i] - cells[i].size();
      const bool right = table.columns[i].align_right && !titles;
      if (i > 0) line += "  ";
      if (right) line.append(padding, ' ');
      line += cells[i];
      if (!right && i + 1 < cells.size()) line.append(padding, ' ');
    }
    std::fprintf(out, "%s\n", line.c_str());
  };
  std::vector<std::string> titles;
  for (const TableColumn& column : table.columns) titles.push_back(column.title);
  print_row(titles, true);
  for (const std::vector<std::string>& row : shown) print_row(row, false);
}

void PrintCsv(const ResultTable& table, std::FILE* out) {
  const auto print_row = [out](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += ',';
      line += Quoted(cells[i]);
    }
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  };
  std::vector<std::string> titles;
  for (const TableColumn& column : table.columns) titles.push_back(column.title);
  print_row(titles);
  for (const std::vector<std::string>& row : table.rows) print_row(row);
}

}  // namespace host
