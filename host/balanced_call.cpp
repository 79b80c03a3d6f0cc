// balanced_call.cpp -- the call in i386 assembly, the same for Windows and Linux.
#include "balanced_call.h"

namespace host {

BalancedResult CallBalanced(const void* function, unsigned words, const std::uint32_t* arguments) {
  // The call frame: the function, then the arguments in the order they are
  // pushed, last first. Two words are always pushed; a callee removes only
  // its own.
  struct Frame {
    const void* function;
    std::uint32_t first, second;
  } frame = {function, words > 0 ? arguments[0] : 0u, words > 1 ? arguments[1] : 0u};
  std::uint32_t value;
  std::uint32_t removed;
  // ESI keeps the stack pointer before the call, EDI the one at the call;
  // the stack is aligned to 16 bytes at the call, as the i386 ABI asks.
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"
      "subl $8, %%esp\n\t"
      "pushl 8(%[frame])\n\t"
      "pushl 4(%[frame])\n\t"
      "movl %%esp, %%edi\n\t"
      "call *(%[frame])\n\t"
      "movl %%esp, %%ecx\n\t"
      "subl %%edi, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "=c"(removed)
      : [frame] "b"(&frame)
      : "esi", "edi", "edx", "memory", "cc");
  return {value, static_cast<int>(removed) - static_cast<int>(4 * words)};
}

}  // namespace host
