// entry_points_bench.cpp -- ns per call of the three entry points and of their
// straightforward references, in the same run, and the ratio between them.
//
// Each call goes through an exported function of the built library (or the
// reference's address) with host records laid out beforehand, one per text,
// cycling through kTextCount varied texts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/reference.h"
#include "bench/texts.h"
#include "host/host_call.h"
#include "host/loaded_library.h"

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

  void PrintRatios() const {
    std::printf("\n%-8s %12s %14s %8s\n", "entry", "ours ns/call", "reference ns", "ratio");
    for (const char* name : {"DTSToD", "DTSToS", "DTSToTS"}) {
      const auto ours = ns_per_call_.find(name);
      const auto reference = ns_per_call_.find(std::string("reference/") + name);
      if (ours == ns_per_call_.end() || reference == ns_per_call_.end()) continue;
      std::printf("%-8s %12.2f %14.2f %7.1fx\n", name, ours->second, reference->second,
                  reference->second / ours->second);
    }
    const auto empty = ns_per_call_.find("harness/empty");
    if (empty != ns_per_call_.end())
      std::printf("(the loop and the call alone, into an empty entry point: %.2f ns)\n",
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
  const struct {
    const char* name;
    ResultKind kind;
    DtsconvEntryPoint reference;
  } functions[] = {
      {"DTSToD", ResultKind::Date, reference::DTSToD},
      {"DTSToS", ResultKind::Number, reference::DTSToS},
      {"DTSToTS", ResultKind::String, reference::DTSToTS},
  };
  for (const auto& f : functions) {
    const auto entry = reinterpret_cast<DtsconvEntryPoint>(library.Find(f.name));
    if (entry == nullptr) {
      std::fprintf(stderr, "no export %s\n", f.name);
      return 1;
    }
    benchmark::RegisterBenchmark(f.name, CallEach, entry, f.kind);
    benchmark::RegisterBenchmark((std::string("reference/") + f.name).c_str(), CallEach,
                                 f.reference, f.kind);
  }
  benchmark::RegisterBenchmark("harness/empty", CallEach, EmptyEntryPoint, ResultKind::Date);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
