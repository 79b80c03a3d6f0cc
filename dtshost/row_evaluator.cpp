// row_evaluator.cpp -- call each chosen function and show its result.
#include "row_evaluator.h"

#include "byte_runs.h"
#include "fault_guard.h"

namespace dtshost {

using host::CallAgain;
using host::CatalogueFunction;
using host::EndWritePastBuffer;
using host::ErrorText;
using host::LoadedLibrary;
using host::PastBufferKept;
using host::ResultKind;
using host::RunningExport;
using host::RunningExportAgain;
using host::RunningName;
using host::SetUpRepeatedCall;
using host::SlotDate;
using host::SlotNumber;
using host::SlotText;
using host::WriteDate;
using host::WriteNumber;

RowEvaluator::RowEvaluator(const LoadedLibrary& library,
                           std::vector<const CatalogueFunction*> functions)
    : library_(library),
      functions_(std::move(functions)),
      calls_(std::make_unique<Call[]>(functions_.size())),
      calls_end_(calls_.get() + functions_.size()) {
  cells_.resize(Columns().size());
  plain_ = std::make_unique<bool[]>(cells_.size());
  std::size_t cell = 1;  // after the text
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    const CatalogueFunction& f = *functions_[i];
    Call& call = calls_[i];
    call.kind = f.kind;
    SetUpRepeatedCall(call.call, f.entry, f.kind);
    call.export_name = RunningName(f);
    call.cell = cell;
    cell += f.kind == ResultKind::Date ? 2 : 1;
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

void RowEvaluator::ShowError(Call& call, std::int32_t status) {
  // A String call that failed is held to its buffer as one that gave a result.
  if (call.kind == ResultKind::String && !PastBufferKept(call.call.records)) {
    EndWritePastBuffer(call.export_name, text_.data());
  }
  const std::string message = ErrorText(library_, status);
  call.error = "error " + std::to_string(status) + (message.empty() ? "" : ": " + message);
  cells_[call.cell] = call.error;
  plain_[call.cell] = false;
  if (call.kind == ResultKind::Date) {
    cells_[call.cell + 1] = {};
    plain_[call.cell + 1] = true;
  }
}

bool RowEvaluator::Evaluate(const std::string_view& text) {
  // The text's two words, read once each: a copy of the whole string_view
  // reads them back as one, which the processor cannot forward from the
  // two stores that the line's reader has just made, and waits for.
  const char* const data = text.data();
  const std::size_t size = text.size();
  *CopyRunFirstBytesLast(data, size, text_.data()) = '\0';
  cells_[0] = std::string_view(data, size);
  bool ok = true;
  for (Call* c = calls_.get(); c != calls_end_; ++c) {
    Call& call = *c;
    RunningExportAgain(call.export_name, &call.watch_entry);
    const std::int32_t status = CallAgain(call.call, text_.data());
    RunningExport(nullptr);
    if (status != DTSCONV_NO_ERROR) {
      ok = false;
      ShowError(call, status);
      continue;
    }
    std::string_view* const cell = &cells_[call.cell];
    bool* const plain = &plain_[call.cell];
    char* const number = call.number.data();
    switch (call.kind) {
      case ResultKind::Date: {
        const std::int32_t date = SlotDate(call.call.records);
        cell[0] = {number, static_cast<std::size_t>(WriteDate(date, number) - number)};
        char* const calendar = call.date.data();
        cell[1] = {calendar, static_cast<std::size_t>(WriteDayNumber(date, calendar) - calendar)};
        plain[0] = plain[1] = true;
        break;
      }
      case ResultKind::Number:
        cell[0] = {number, static_cast<std::size_t>(
                               WriteNumber(SlotNumber(call.call.records), number) - number)};
        plain[0] = true;
        break;
      case ResultKind::String:
        // A write past the buffer's end, which no reader of the result sees.
        if (!PastBufferKept(call.call.records)) EndWritePastBuffer(call.export_name, text_.data());
        cell[0] = SlotText(call.call.records);
        plain[0] = false;
        break;
    }
  }
  return ok;
}

}  // namespace dtshost
