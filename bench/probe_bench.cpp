// probe_bench.cpp -- ns per call of an empty stdcall function, directly and through the call probe.
//
// The probe judges every call that the tool makes, so its cost beside a
// plain call through a pointer is what judging costs a row.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "call_probe.h"
#include "host_call.h"

namespace {

extern "C" __attribute__((stdcall, noinline)) std::uint32_t EmptyCallee(std::uint32_t value) {
  benchmark::DoNotOptimize(value);
  return value;
}

void Direct(benchmark::State& state) {
  auto* volatile callee = EmptyCallee;
  std::uint32_t value = 1;
  for (auto _ : state) benchmark::DoNotOptimize(callee(value));
}
BENCHMARK(Direct);

// One frame set up once, the probe on each call; `state_taken` as the
// frame's field: 0, the caller's state read on every call, or 1, on the
// first (the tool's call per row).
void ProbeCall(benchmark::State& state) {
  const std::uint32_t argument = 1;
  host::ProbeFrame frame = {};
  frame.function = reinterpret_cast<const void*>(EmptyCallee);
  frame.arguments = &argument;
  frame.count = 1;
  frame.state_taken = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    const std::uint64_t probed = host::ProbeCall(&frame);
    if (host::ProbeBroken(probed)) state.SkipWithError("the probe found a broken rule");
    benchmark::DoNotOptimize(probed);
  }
}
BENCHMARK(ProbeCall)->ArgName("state_taken")->Arg(0)->Arg(1);

// The checks' call, with the frame set up on each call and the verdict read.
void CallProbed(benchmark::State& state) {
  const std::uint32_t argument = 1;
  for (auto _ : state) {
    const host::ProbedCall call =
        host::CallProbed(reinterpret_cast<const void*>(EmptyCallee), &argument, 1);
    if (call.broken != 0) state.SkipWithError("the probe found a broken rule");
    benchmark::DoNotOptimize(call.result);
  }
}
BENCHMARK(CallProbed);

}  // namespace

BENCHMARK_MAIN();
