// stack_balance.h -- call a function with N 32-bit arguments and measure ESP.
//
// A stdcall callee removes its own arguments, so ESP after the call equals
// ESP before the arguments were pushed. A cdecl callee leaves them, and the
// measured imbalance is 4 bytes per argument. The stack pointer is restored
// afterwards either way, so a wrong convention cannot break the test itself.
// `misalign` (0, 4, 8 or 12) shifts ESP from a 16-byte boundary at the call,
// since a host may call with a stack aligned to 4 bytes only.
#pragma once

#include <cstdint>

namespace host {

struct MeasuredCall {
  std::uint32_t result;    // EAX after the call
  std::int32_t imbalance;  // ESP before pushing minus ESP after the call
};

inline MeasuredCall CallMeasuringStack(const void* function, const std::uint32_t* arguments,
                                       std::uint32_t count, std::uint32_t misalign = 0) {
  std::uint32_t eax = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function));
  std::uint32_t ecx = count;
  std::uint32_t edx = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(arguments));
  std::uint32_t saved_esp;
  std::uint32_t imbalance;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "andl $-16, %%esp\n\t"  // a 16-byte boundary...
      "subl $16, %%esp\n\t"
      "leal (%%esp,%%ecx,4), %%esp\n\t"  // ...reached again once the arguments are pushed
      "subl %%ebx, %%esp\n\t"            // then shifted by misalign
      "movl %%esp, %%edi\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n"
      "1:\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"  // last argument first
      "decl %%ecx\n\t"
      "jnz 1b\n"
      "2:\n\t"
      "call *%%eax\n\t"
      "subl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "+a"(eax), "+c"(ecx), "+d"(edx), "=&S"(saved_esp), "=&D"(imbalance)
      : "b"(misalign)
      : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
  return {eax, static_cast<std::int32_t>(imbalance)};
}

}  // namespace host
