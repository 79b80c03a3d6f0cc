// thread_state.cpp -- read the running thread's floating-point settings and direction flag.
#include "thread_state.h"

#include "call_probe.h"

namespace dtshost {

using host::kClearsDirection;
using host::kEmptiesX87Stack;
using host::kKeepsControlWord;
using host::kKeepsMxcsr;

ThreadState ReadThreadState() {
  ThreadState state;
  // FNSTENV masks every x87 exception as it stores: FLDENV puts the
  // environment back as it was.
  // Written by the instructions below, which clang-tidy does not read.
  // NOLINTNEXTLINE(misc-const-correctness)
  std::uint32_t environment[7] = {};
  asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(environment));
  state.control_word = static_cast<std::uint16_t>(environment[0]);
  state.x87_tags = static_cast<std::uint16_t>(environment[2]);
  asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
  // NOLINTNEXTLINE(misc-const-correctness): written by the instructions below
  std::uint32_t flags = 0;
  asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
  constexpr std::uint32_t kDirectionFlag = 1u << 10;
  state.direction = (flags & kDirectionFlag) != 0;
  return state;
}

std::uint32_t BrokenStateRules(const ThreadState& before, const ThreadState& after) {
  // The status bits of MXCSR (0 to 5) are sticky flags, not a setting.
  constexpr std::uint32_t kMxcsrFlags = 0x3F;
  constexpr std::uint16_t kEmptyStack = 0xFFFF;
  std::uint32_t broken = 0;
  if (after.control_word != before.control_word) broken |= kKeepsControlWord;
  if (((after.mxcsr ^ before.mxcsr) & ~kMxcsrFlags) != 0) broken |= kKeepsMxcsr;
  if (after.x87_tags != kEmptyStack && after.x87_tags != before.x87_tags)
    broken |= kEmptiesX87Stack;
  if (after.direction && !before.direction) broken |= kClearsDirection;
  return broken;
}

}  // namespace dtshost
