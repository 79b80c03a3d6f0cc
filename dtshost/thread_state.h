// thread_state.h -- the running thread's floating-point settings and direction flag, for a check
// that something kept them.
//
// A thread's x87 control word and MXCSR are the precision, rounding and
// exception masks of every calculation that it makes, and a thread that
// it starts begins with them on Linux; a library whose start-up changes
// them changes its host's results. The probe (call_probe.h) judges a call;
// this judges what no call of the tool brackets, such as loading.
#pragma once

#include <cstdint>

namespace dtshost {

struct ThreadState {
  std::uint16_t control_word = 0;  // the x87 control word
  std::uint32_t mxcsr = 0;         // its sticky flags included: BrokenStateRules leaves them
  std::uint16_t x87_tags = 0;      // two bits a register, all 1 when the register stack is empty
  bool direction = false;          // the direction flag
};

ThreadState ReadThreadState();

// The rules of the probe (ProbeRule bits) that going from `before` to
// `after` breaks: a changed control word or MXCSR setting, a value left on
// the x87 register stack, the direction flag set.
std::uint32_t BrokenStateRules(const ThreadState& before, const ThreadState& after);

}  // namespace dtshost
