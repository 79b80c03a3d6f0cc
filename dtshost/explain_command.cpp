// explain_command.cpp -- lay an explanation out for a terminal.
#include "explain_command.h"

#include <string_view>

#include "calendar_date.h"
#include "fault_guard.h"
#include "host_call.h"
#include "result_table.h"
#include "text_explanation.h"

namespace dtshost {

using host::Call;
using host::CallResult;
using host::CatalogueFunction;
using host::ResultKind;
using host::RunningExport;
using host::RunningName;
using host::Show;

namespace {

// A text in quotes, each control character as \xNN, as the table shows it,
// so that a TAB or an escape sequence cannot upset the terminal's layout.
std::string Quoted(std::string_view text) {
  return "\"" + EscapeControls(text) + "\"";
}

// Prints one part of the reading: a heading with its start position and, when empty, the reason,
// then one line per field, then where reading stopped.
void WritePart(const char* title, const PartReading& part, OutputStream* out) {
  out->WriteLines(std::string("  ") + title + ", from character " + std::to_string(part.start) +
                  (part.empty_because.empty() ? "" : ": empty, " + part.empty_because) + "\n");
  for (const FieldReading& field : part.fields) {
    std::string line = "    " + std::string(field.name) + ":";
    const std::size_t name = std::string(field.name).size();
    // Pads names to a common column: a name of 4 characters gets 8 spaces. One of 12 or more still
    // gets one, and the subtraction cannot wrap below zero.
    line.append(name < 12 ? 12 - name : 1, ' ');
    if (field.read) {
      // Position of the last character taken, inclusive: two characters from 6 print as
      // "characters 6 to 7", one as "character 6". This relies on a read field having taken at
      // least one character.
      const std::size_t last = field.first + field.taken.size() - 1;
      line += Quoted(field.taken) + ", character" +
              (last == field.first
                   ? " " + std::to_string(field.first)
                   : "s " + std::to_string(field.first) + " to " + std::to_string(last)) +
              ", is " + std::to_string(field.value);
      // Shown only when narrowing changed the value, as when 70000 becomes 4464.
      if (field.kept != field.value) line += ", narrowed to 16 bits: " + std::to_string(field.kept);
    } else {
      line += "not read, counts as 0";
    }
    out->WriteLines(line + "\n");
  }
  out->WriteLines("    " + (part.stop.empty() ? std::string("every field read") : part.stop) +
                  "\n");
}

}  // namespace

bool ExplainOne(const std::string& text, const std::vector<CatalogueFunction>& functions,
                OutputStream* out) {
  const TextExplanation explanation = ExplainText(text.c_str());
  out->WriteLines(Quoted(text) + "\n");
  WritePart("date part", explanation.date_part, out);
  out->WriteLines("    " + explanation.verdict + "\n");
  WritePart("time part", explanation.time_part, out);

  // One mismatch makes this false for good, but the loop goes on, so every function still gets its
  // line.
  bool same = true;
  for (const CatalogueFunction& f : functions) {
    std::string expected;
    switch (f.kind) {
      case ResultKind::Date:
        expected = std::to_string(explanation.date) + " (" + ShowDayNumber(explanation.date) + ")";
        break;
      case ResultKind::String:
        expected = Quoted(explanation.time_string);
        break;
      case ResultKind::Number: {
        CallResult shown;
        shown.number = explanation.seconds;
        // Goes through Show like the library's own number below, because the two are compared as
        // text and must be formatted alike.
        expected = Show(shown, ResultKind::Number);
        break;
      }
    }
    // Names the export for the fault handler during the call only; clearing it afterwards keeps a
    // later fault from being blamed on it.
    RunningExport(RunningName(f));
    const CallResult result = Call(f.entry, f.kind, text.c_str());
    RunningExport(nullptr);
    std::string given = Show(result, f.kind);
    if (f.kind == ResultKind::Date) given += " (" + ShowDayNumber(result.date) + ")";
    if (f.kind == ResultKind::String) given = Quoted(given);
    // A nonzero status counts as disagreement even if the texts match, and is then printed in
    // place of the result.
    const bool agrees = result.status == 0 && given == expected;
    same = same && agrees;
    std::string line = "  " + f.name + ":";
    line.append(f.name.size() < 17 ? 17 - f.name.size() : 1, ' ');
    line += expected +
            (agrees ? ", and the library gives the same"
                    : "; the library gives " +
                          (result.status != 0 ? "status " + std::to_string(result.status) : given));
    out->WriteLines(line + "\n");
  }
  return same;
}

}  // namespace dtshost
