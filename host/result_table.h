// result_table.h -- rows of text cells, printed aligned or as CSV.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct TableColumn {
  std::string title;
  bool align_right = false;  // numbers line up on their last digit
};

struct ResultTable {
  std::vector<TableColumn> columns;
  std::vector<std::vector<std::string>> rows;  // one cell per column
};

// Columns padded to their widest cell, two spaces apart; control characters
// in a cell are shown as \xNN so that they cannot break the alignment.
void PrintAligned(const ResultTable& table, std::FILE* out);

// Comma-separated values with a title row. A cell that holds a comma, a
// quote, a line break or space at either end is quoted, its quotes doubled.
void PrintCsv(const ResultTable& table, std::FILE* out);

}  // namespace host
