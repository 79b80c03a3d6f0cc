// row_evaluator.cpp -- call each chosen function and show its result.
#include "row_evaluator.h"

#include "byte_runs.h"
#include "fault_guard.h"
#include "output_stream.h"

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
using host::RunningOnText;
using host::SetUpRepeatedCall;
using host::SlotText;

RowEvaluator::RowEvaluator(const LoadedLibrary& library,
                           std::vector<const CatalogueFunction*> functions)
    : library_(library),
      functions_(std::move(functions)),
      calls_(std::make_unique<Call[]>(functions_.size())),
      calls_end_(calls_.get() + functions_.size()) {
  // The line end, and three bytes beside each cell: a record's cell
  // header, or CSV's quotes and comma.
  constexpr std::size_t kBeside = 3;
  fixed_room_ = OutputStream::kLineEnd.size() + kBeside * Columns().size();
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    const CatalogueFunction& f = *functions_[i];
    Call& call = calls_[i];
    call.kind = f.kind;
    SetUpRepeatedCall(call.call, f.entry, f.kind);
    call.export_name = RunningName(f);
    // Room for what the tool writes itself: a number, a date.
    if (f.kind == ResultKind::Number) fixed_room_ += host::kShownNumberSize;
    if (f.kind == ResultKind::Date) fixed_room_ += host::kShownNumberSize + kShownDateSize;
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
  call.text = call.error;
}

bool RowEvaluator::Evaluate(const std::string_view& text) {
  // The text's two words, read once each: a copy of the whole string_view
  // reads them back as one, which the processor cannot forward from the
  // two stores that the line's reader has just made, and waits for.
  const char* const data = text.data();
  const std::size_t size = text.size();
  *CopyRunFirstBytesLast(data, size, text_.data()) = '\0';
  given_ = std::string_view(data, size);
  std::size_t text_bytes = size;
  bool ok = true;
  // The text and the export are named for the row's calls, one after the
  // other, and cleared once after the last: between two calls the tool
  // only looks at what the call gave.
  RunningOnText(text_.data());
  for (Call* c = calls_.get(); c != calls_end_; ++c) {
    Call& call = *c;
    RunningExportAgain(call.export_name, &call.watch_entry);
    const std::int32_t status = CallAgain(call.call, text_.data());
    call.status = status;
    if (status != DTSCONV_NO_ERROR) {
      ok = false;
      ShowError(call, status);
      text_bytes += call.text.size();
    } else if (call.kind == ResultKind::String) {
      // A write past the buffer's end, which no reader of the result sees.
      if (!PastBufferKept(call.call.records)) EndWritePastBuffer(call.export_name, text_.data());
      call.text = SlotText(call.call.records);
      text_bytes += call.text.size();
    }
  }
  RunningExport(nullptr);
  RunningOnText(nullptr);
  text_bytes_ = text_bytes;
  return ok;
}

}  // namespace dtshost
