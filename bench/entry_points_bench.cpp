// entry_points_bench.cpp -- ns per call of the three entry points and of their
// straightforward references, in the same run, and the ratio between them.
//
// Each call goes through an exported function of the built library (or the
// reference's address) with host records laid out beforehand, one per text,
// cycling through kTextCount varied texts. The row benchmarks call all three
// on each text in turn, as a host fills a row of three columns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "entry_points.h"
#include "host_call.h"
#include "loaded_library.h"
#include "plain_c_conversions.h"
#include "texts.h"

namespace {

using host::ResultKind;

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = bench::VariedTexts();
  return texts;
}

void CallEach(benchmark::State& state, DtsconvEntryPoint entry, ResultKind kind) {
  std::vector<host::CallRecords> calls = bench::LaidOutCalls(Texts(), kind);
  std::size_t i = 0;
  for (auto _ : state) {
    host::CallRecords& call = calls[i];
    if (++i == calls.size()) i = 0;
    benchmark::DoNotOptimize(entry(host::AsCallBlock(call.block)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// The three entry points (DTSToD, DTSToTS, DTSToS) on the same text, one
// text after another.
struct Row {
  DtsconvEntryPoint date, string, number;
};

void CallRow(benchmark::State& state, Row row) {
  std::vector<host::CallRecords> dates = bench::LaidOutCalls(Texts(), ResultKind::Date);
  std::vector<host::CallRecords> strings = bench::LaidOutCalls(Texts(), ResultKind::String);
  std::vector<host::CallRecords> numbers = bench::LaidOutCalls(Texts(), ResultKind::Number);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(row.date(host::AsCallBlock(dates[i].block)));
    benchmark::DoNotOptimize(row.string(host::AsCallBlock(strings[i].block)));
    benchmark::DoNotOptimize(row.number(host::AsCallBlock(numbers[i].block)));
    benchmark::ClobberMemory();
    if (++i == dates.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// What the loop and the call through a pointer cost with no conversion at
// all. The figures include it; it is printed beside them, not subtracted.
int DTSCONV_CALL EmptyEntryPoint(CallBlock* call_block) {
  benchmark::DoNotOptimize(call_block);
  return 0;
}

// Keeps the median of each benchmark's repetitions, by name, to print the
// ratios once every benchmark has run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      ns_per_call_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }

  // Each entry point's median beside the empty call's and the reference's:
  // how many empty calls it takes, and how many times faster than the
  // reference it is. A row is three calls, so it is set against three
  // empty calls.
  void PrintRatios() const {
    const auto empty = ns_per_call_.find("harness/empty");
    if (empty == ns_per_call_.end()) return;
    std::printf("\n%-8s %12s %13s %14s %10s\n", "entry", "ours ns/call", "x empty call",
                "reference ns", "ref / ours");
    for (const char* name : {"DTSToD", "DTSToS", "DTSToTS", "row"}) {
      const auto ours = ns_per_call_.find(name);
      const auto reference = ns_per_call_.find(std::string("reference/") + name);
      if (ours == ns_per_call_.end() || reference == ns_per_call_.end()) continue;
      const double calls = std::string(name) == "row" ? 3 : 1;
      std::printf("%-8s %12.2f %12.2fx %14.2f %9.1fx\n", name, ours->second,
                  ours->second / (calls * empty->second), reference->second,
                  reference->second / ours->second);
    }
    std::printf(
        "(the loop and the call alone, into an empty entry point: %.2f ns;\n"
        " row: DTSToD, DTSToTS and DTSToS on the same text, against three empty calls)\n",
        empty->second);
  }

 private:
  std::map<std::string, double> ns_per_call_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  const host::LoadedLibrary library(host::DefaultLibraryPath());
  if (!library.ok()) {
    std::fprintf(stderr, "%s\n", library.error().c_str());
    return 1;
  }
  for (const host::EntryPoint& f : host::kEntryPoints) {
    const auto entry = reinterpret_cast<DtsconvEntryPoint>(library.Find(f.name));
    if (entry == nullptr) {
      std::fprintf(stderr, "no export %s\n", f.name);
      return 1;
    }
    benchmark::RegisterBenchmark(f.name, CallEach, entry, f.kind);
    benchmark::RegisterBenchmark((std::string("reference/") + f.name).c_str(), CallEach,
                                 reference::ForKind(f.kind), f.kind);
  }
  const auto find = [&library](const char* name) {
    return reinterpret_cast<DtsconvEntryPoint>(library.Find(name));
  };
  benchmark::RegisterBenchmark("row", CallRow,
                               Row{find("DTSToD"), find("DTSToTS"), find("DTSToS")});
  benchmark::RegisterBenchmark("reference/row", CallRow,
                               Row{reference::DTSToD, reference::DTSToTS, reference::DTSToS});
  benchmark::RegisterBenchmark("harness/empty", CallEach, EmptyEntryPoint, ResultKind::Date);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
