// balanced_call.h -- call an export and measure what it does to the stack.
//
// Every export is stdcall: the callee removes its arguments. A library built
// with another convention leaves the stack off by the size of its arguments,
// which a host notices only later, as a crash far from the cause. This call
// pushes the arguments itself, measures the stack pointer across the call,
// and restores it, so that a wrong convention is measured and survived.
#pragma once

#include <cstdint>

namespace host {

struct BalancedResult {
  std::uint32_t value;  // EAX on return
  int imbalance;        // bytes the callee removed beyond its arguments (0: balanced)
};

// Calls `function` with `words` 32-bit arguments (0 to 2) from `arguments`.
BalancedResult CallBalanced(const void* function, unsigned words, const std::uint32_t* arguments);

}  // namespace host
