// call_loop.cpp -- call one entry point a given number of times, for callgrind.
//
//   dts_call_loop FUNCTION COUNT [TEXT]
//
// FUNCTION is DTSToD, DTSToS or DTSToTS (the library's export) or
// reference/DTSToD and so on. Without TEXT the calls cycle through the
// benchmark's varied texts; with TEXT every call converts that one text.
// scripts/count-instructions.sh runs this under callgrind, collecting only
// inside FUNCTION, and divides by COUNT.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entry_points.h"
#include "host_call.h"
#include "loaded_library.h"
#include "plain_c_conversions.h"
#include "texts.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: dts_call_loop FUNCTION COUNT [TEXT]\n");
    return 2;
  }
  const std::string name = argv[1];
  const long count = std::atol(argv[2]);
  const host::LoadedLibrary library(host::DefaultLibraryPath());
  if (!library.ok()) {
    std::fprintf(stderr, "%s\n", library.error().c_str());
    return 1;
  }
  DtsconvEntryPoint entry = nullptr;
  host::ResultKind kind = host::ResultKind::Date;
  for (const host::EntryPoint& f : host::kEntryPoints) {
    if (name == f.name) {
      entry = reinterpret_cast<DtsconvEntryPoint>(library.Find(f.name));
    } else if (name == std::string("reference/") + f.name) {
      entry = reference::ForKind(f.kind);
    } else {
      continue;
    }
    kind = f.kind;
    break;
  }
  if (entry == nullptr || count <= 0) {
    std::fprintf(stderr, "dts_call_loop: no function %s, or no count\n", name.c_str());
    return 2;
  }
  const std::vector<std::string> texts =
      argc == 4 ? std::vector<std::string>{argv[3]} : bench::VariedTexts();
  std::vector<host::CallRecords> calls = bench::LaidOutCalls(texts, kind);
  long failures = 0;
  for (long i = 0; i < count; ++i)
    failures += entry(host::AsCallBlock(calls[static_cast<std::size_t>(i) % calls.size()].block)) !=
                DTSCONV_NO_ERROR;
  return failures == 0 ? 0 : 1;
}
