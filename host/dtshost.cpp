// dtshost.cpp -- load dtsconv, read its catalogue, evaluate its functions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/catalogue_reader.h"
#include "host/host_call.h"
#include "host/loaded_library.h"

namespace {

int Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: dtshost [--dll PATH] [--list] [DateTimeString ...]\n"
               "Reads the catalogue of dtsconv and evaluates each of its functions\n"
               "on each DateTimeString (2000/01/01 12:34:56.78 when none is given).\n"
               "  --dll PATH  the library to load (default: beside this program)\n"
               "  --list      list the functions with their templates and examples\n");
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dll = DefaultLibraryPath();
  bool list = false;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return Usage(stdout);
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (std::strcmp(argv[i], "--dll") == 0) {
      if (++i == argc) return Usage(stderr);
      dll = argv[i];
    } else {
      texts.emplace_back(argv[i]);
    }
  }
  if (texts.empty()) texts.emplace_back("2000/01/01 12:34:56.78");

  LoadedLibrary library(dll);
  if (!library.ok()) {
    std::fprintf(stderr, "dtshost: %s\n", library.error().c_str());
    return 1;
  }
  std::vector<host::CatalogueFunction> functions;
  std::string error;
  if (!host::ReadCatalogue(library, &functions, &error)) {
    std::fprintf(stderr, "dtshost: %s: %s\n", dll.c_str(), error.c_str());
    return 1;
  }
  if (list) {
    for (const host::CatalogueFunction& f : functions) {
      std::printf("%s\n  template: %s\n  example:  %s\n", f.signature.c_str(),
                  f.template_text.c_str(), f.example.c_str() + (f.example[0] == '\t'));
    }
    return 0;
  }
  int status = 0;
  for (const std::string& text : texts) {
    std::printf("%s\n", text.c_str());
    for (const host::CatalogueFunction& f : functions) {
      const host::CallResult result = host::Call(f.entry, f.kind, text.c_str());
      if (result.status != host::kNoError) {
        std::printf("  %-16s error %d: %s\n", f.name.c_str(), static_cast<int>(result.status),
                    host::ErrorText(library, result.status).c_str());
        status = 1;
      } else {
        std::printf("  %-16s %s\n", f.name.c_str(), host::Show(result, f.kind).c_str());
      }
    }
  }
  return status;
}
