// dtshost.cpp -- load dtsconv, read its catalogue, evaluate its functions.
//
// A host as a user or an administrator runs it: to see what the library
// offers (--list), and to check DateTimeStrings, given as arguments or a
// column of them on standard input, against all three functions or one.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "dtsconv_version.h"
#include "host/calendar_date.h"
#include "host/catalogue_reader.h"
#include "host/host_call.h"
#include "host/input_lines.h"
#include "host/loaded_library.h"
#include "host/result_table.h"
#include "host/tool_options.h"

namespace {

using host::CatalogueFunction;
using host::LoadedLibrary;

void Complain(const std::string& message) {
  std::fprintf(stderr, "dtshost: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
  Complain(message);
  std::fprintf(stderr, "Try 'dtshost --help' for more information.\n");
  return host::kExitUsage;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The catalogue's function called `name`, or whose entry point the library
// exports under `name`; nullptr when the catalogue knows no such function.
const CatalogueFunction* FunctionNamed(const std::vector<CatalogueFunction>& functions,
                                       const LoadedLibrary& library, const std::string& name) {
  for (const CatalogueFunction& f : functions) {
    if (SameName(f.name, name)) return &f;
  }
  const void* exported = library.Find(name.c_str());
  for (const CatalogueFunction& f : functions) {
    if (exported != nullptr && reinterpret_cast<const void*>(f.entry) == exported) return &f;
  }
  return nullptr;
}

std::string KnownNames(const std::vector<CatalogueFunction>& functions) {
  std::string names;
  for (const CatalogueFunction& f : functions) names += (names.empty() ? "" : ", ") + f.name;
  return names;
}

std::string InterfaceVersion(const LoadedLibrary& library) {
  const auto get_version = reinterpret_cast<decltype(&UFGetVersion)>(library.Find("UFGetVersion"));
  if (get_version == nullptr) return "unknown";
  const unsigned version = get_version();
  return std::to_string(version >> 8) + "." + std::to_string(version & 0xFF);
}

int ListCatalogue(const std::vector<CatalogueFunction>& functions, const LoadedLibrary& library,
                  const std::string& dll, bool csv) {
  host::ResultTable table;
  table.columns = {{"function"}, {"signature"}, {"template"}, {"example"}};
  for (const CatalogueFunction& f : functions) {
    // The example opens with a TAB that only separates it in the host's menus.
    const std::string example = f.example.substr(!f.example.empty() && f.example[0] == '\t');
    table.rows.push_back({f.name, f.signature, f.template_text, example});
  }
  if (csv) {
    host::PrintCsv(table, stdout);
    return host::kExitOk;
  }
  std::printf("%s: interface version %s, %zu functions\n\n", dll.c_str(),
              InterfaceVersion(library).c_str(), functions.size());
  host::PrintAligned(table, stdout);
  return host::kExitOk;
}

// One row: the text, then each function's result; a Date adds the calendar
// date it stands for. False when a function reported an error status.
bool Evaluate(const std::string& text, const std::vector<const CatalogueFunction*>& functions,
              const LoadedLibrary& library, std::vector<std::string>* row) {
  bool ok = true;
  row->push_back(text);
  for (const CatalogueFunction* f : functions) {
    const host::CallResult result = host::Call(f->entry, f->kind, text.c_str());
    if (result.status != DTSCONV_NO_ERROR) {
      ok = false;
      row->push_back("error " + std::to_string(result.status) + ": " +
                     host::ErrorText(library, result.status));
      if (f->kind == host::ResultKind::Date) row->push_back("");
      continue;
    }
    row->push_back(host::Show(result, f->kind));
    if (f->kind == host::ResultKind::Date) row->push_back(host::ShowDayNumber(result.date));
  }
  return ok;
}

// The functions that `names` ask for, or all of them when it is empty; false,
// with the reason in `error`, for a name that the catalogue does not know.
bool ChooseFunctions(const std::vector<std::string>& names,
                     const std::vector<CatalogueFunction>& functions, const LoadedLibrary& library,
                     std::vector<const CatalogueFunction*>* chosen, std::string* error) {
  for (const std::string& name : names) {
    const CatalogueFunction* f = FunctionNamed(functions, library, name);
    if (f == nullptr) {
      *error = "the catalogue has no function " + name + "; it has " + KnownNames(functions);
      return false;
    }
    chosen->push_back(f);
  }
  if (chosen->empty()) {
    for (const CatalogueFunction& f : functions) chosen->push_back(&f);
  }
  return true;
}

// The columns: the text, each function's result, and beside a Date its calendar date.
host::ResultTable TableFor(const std::vector<const CatalogueFunction*>& chosen) {
  host::ResultTable table;
  table.columns.push_back({"DateTimeString"});
  for (const CatalogueFunction* f : chosen) {
    table.columns.push_back({f->name, f->kind != host::ResultKind::String});
    if (f->kind == host::ResultKind::Date) table.columns.push_back({"calendar date"});
  }
  return table;
}

// A row for each DateTimeString of the arguments and, when asked or when
// there are none, of standard input. Returns the exit status: a text that
// cannot be read is reported and skipped, and the others are still evaluated.
int EvaluateAll(const host::ToolOptions& options,
                const std::vector<const CatalogueFunction*>& chosen, const LoadedLibrary& library,
                host::ResultTable* table) {
  int status = host::kExitOk;
  const auto take = [&](const std::string& text, const std::string& where) {
    const std::string why = host::UnreadableBecause(text);
    if (!why.empty()) {
      Complain(where + ": cannot read this DateTimeString: " + why);
      status = host::kExitBadInput;
      return;
    }
    table->rows.emplace_back();
    if (!Evaluate(text, chosen, library, &table->rows.back())) status = host::kExitBadInput;
  };
  for (std::size_t i = 0; i < options.texts.size(); ++i) {
    take(options.texts[i], "DateTimeString argument " + std::to_string(i + 1));
  }
  if (options.read_input || options.texts.empty()) {
    std::string line;
    for (std::size_t number = 1; host::ReadLine(stdin, &line); ++number) {
      if (!line.empty()) take(line, "line " + std::to_string(number));
    }
    if (std::ferror(stdin)) {
      Complain("standard input: read error");
      status = host::kExitBadInput;
    }
  }
  return status;
}

int LibraryError(const std::string& message) {
  Complain(message);
  return host::kExitLibrary;
}

}  // namespace

int main(int argc, char** argv) {
  host::ToolOptions options;
  std::string error;
  if (!host::ParseToolOptions(argc - 1, argv + 1, &options, &error)) return UsageError(error);
  if (options.help) {
    std::fputs(host::ToolUsage(), stdout);
    return host::kExitOk;
  }
  if (options.version) {
    std::printf("dtshost %s\n", DTSCONV_VERSION_TEXT);
    return host::kExitOk;
  }
#if defined(_WIN32)
  // Lines are split here, not by the C library: a byte 26 would end a
  // text-mode input early, and a carriage return is dropped by ReadLine.
  _setmode(_fileno(stdin), _O_BINARY);
#endif

  const std::string dll = options.dll.empty() ? host::DefaultLibraryPath() : options.dll;
  const LoadedLibrary library(dll);
  if (!library.ok()) {
    Complain(library.error());
    return LibraryError(std::string("put ") + host::LibraryFileName() +
                        " beside dtshost, or give the library's path with --dll PATH");
  }
  std::vector<CatalogueFunction> functions;
  if (!host::ReadCatalogue(library, &functions, &error)) return LibraryError(dll + ": " + error);
  if (options.list) return ListCatalogue(functions, library, dll, options.csv);

  std::vector<const CatalogueFunction*> chosen;
  if (!ChooseFunctions(options.functions, functions, library, &chosen, &error)) {
    return UsageError(error);
  }
  host::ResultTable table = TableFor(chosen);
  const int status = EvaluateAll(options, chosen, library, &table);
  if (options.csv) {
    host::PrintCsv(table, stdout);
  } else {
    host::PrintAligned(table, stdout);
  }
  return status;
}
