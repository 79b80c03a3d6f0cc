// minimal_host.cpp -- the least host that writes dtshost's CSV: the yardstick of its speed.
//
//   dts_minimal_host < LINES > CSV
//
// Loads the library beside it, reads its catalogue, calls every function
// on each line of standard input straight through its entry point (no
// worker, no probe, no checks of the input) and writes the CSV rows that
// `dtshost --csv` writes for the same lines, byte for byte (the bytes
// differ only for a line that dtshost refuses, which the benchmark's
// lines never are). scripts/bench-tool-time.sh times the two side by side.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calendar_date.h"
#include "catalogue_reader.h"
#include "host_call.h"
#include "loaded_library.h"

namespace {

// A CSV cell as dtshost writes it: quoted when it holds a comma, a quote,
// a line break, or a space at either end, its quotes doubled.
void PutCell(std::string& out, std::string_view cell) {
  const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quoted) {
    out.append(cell);
    return;
  }
  out += '"';
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

int main() {
  const host::LoadedLibrary library(host::DefaultLibraryPath());
  std::vector<host::CatalogueFunction> functions;
  std::string error;
  if (!library.ok() || !host::ReadCatalogue(library, &functions, &error)) {
    std::fprintf(stderr, "%s%s\n", library.error().c_str(), error.c_str());
    return 1;
  }
  std::string out = "DateTimeString";
  for (const host::CatalogueFunction& f : functions) {
    out += ',' + f.name;
    if (f.kind == host::ResultKind::Date) out += ",calendar date";
  }
  out += '\n';
  std::vector<host::CallRecords> records(functions.size());
  char line[4096];
  char shown[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    line[length] = '\0';
    if (length == 0) continue;
    PutCell(out, {line, length});
    for (std::size_t i = 0; i < functions.size(); ++i) {
      const host::CatalogueFunction& f = functions[i];
      host::LayOut(records[i], line, f.kind);
      const std::int32_t status = f.entry(host::AsCallBlock(records[i].block));
      out += ',';
      if (status != DTSCONV_NO_ERROR) {
        const std::string message = host::ErrorText(library, status);
        PutCell(out, "error " + std::to_string(status) + (message.empty() ? "" : ": " + message));
        if (f.kind == host::ResultKind::Date) out += ',';
        continue;
      }
      switch (f.kind) {
        case host::ResultKind::Date: {
          const std::int32_t date = host::SlotDate(records[i]);
          out.append(shown, host::WriteDate(date, shown));
          out += ',';
          out.append(shown, dtshost::WriteDayNumber(date, shown));
          break;
        }
        case host::ResultKind::Number:
          out.append(shown, host::WriteNumber(host::SlotNumber(records[i]), shown));
          break;
        case host::ResultKind::String:
          PutCell(out, host::SlotText(records[i]));
          break;
      }
    }
    out += '\n';
    if (out.size() >= 256 * 1024) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
