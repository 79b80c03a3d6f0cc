// row_evaluator.cpp -- call each chosen function and show its result.
#include "row_evaluator.h"

#include <algorithm>

#include "fault_guard.h"

namespace host {

RowEvaluator::RowEvaluator(const LoadedLibrary& library,
                           std::vector<const CatalogueFunction*> functions)
    : library_(library), functions_(std::move(functions)) {
  cells_.resize(Columns().size());
  shown_.resize(cells_.size());
  records_.resize(functions_.size());
  errors_.resize(functions_.size());
  for (const CatalogueFunction* f : functions_) {
    export_names_.push_back(RunningName(*f));
  }
}

std::vector<TableColumn> RowEvaluator::Columns() const {
  std::vector<TableColumn> columns = {{"DateTimeString"}};
  for (const CatalogueFunction* f : functions_) {
    columns.push_back({f->name, f->kind != ResultKind::String});
    if (f->kind == ResultKind::Date) columns.push_back({"calendar date"});
  }
  return columns;
}

bool RowEvaluator::Evaluate(std::string_view text) {
  *std::copy(text.begin(), text.end(), text_.begin()) = '\0';
  bool ok = true;
  std::size_t cell = 0;
  cells_[cell++] = text;
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    const CatalogueFunction& f = *functions_[i];
    RunningExport(export_names_[i]);
    const std::int32_t status = CallOn(records_[i], f.entry, f.kind, text_.data());
    RunningExport(nullptr);
    char* shown = shown_[cell].data();
    if (status != DTSCONV_NO_ERROR) {
      ok = false;
      const std::string message = ErrorText(library_, status);
      errors_[i] = "error " + std::to_string(status) + (message.empty() ? "" : ": " + message);
      cells_[cell++] = errors_[i];
      if (f.kind == ResultKind::Date) cells_[cell++] = {};
      continue;
    }
    switch (f.kind) {
      case ResultKind::Date: {
        const std::int32_t date = SlotDate(records_[i]);
        cells_[cell++] = {shown, static_cast<std::size_t>(WriteDate(date, shown) - shown)};
        char* calendar = shown_[cell].data();
        cells_[cell++] = {calendar,
                          static_cast<std::size_t>(WriteDayNumber(date, calendar) - calendar)};
        break;
      }
      case ResultKind::Number:
        cells_[cell++] = {
            shown, static_cast<std::size_t>(WriteNumber(SlotNumber(records_[i]), shown) - shown)};
        break;
      case ResultKind::String:
        cells_[cell++] = SlotText(records_[i]);
        break;
    }
  }
  return ok;
}

}  // namespace host
