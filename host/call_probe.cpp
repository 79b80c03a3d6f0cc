// call_probe.cpp -- the probe's code, in assembly, and the words for what it finds.
//
// The probe is one function of its own, dts_probe_call(ProbeFrame*), so
// that no compiler keeps anything in a register across the callee. It
// saves the caller's EBX, ESI, EDI, EBP, ESP, x87 control and status words
// and MXCSR in the frame, and the frame's address in a slot of the
// thread's own. After the callee returns, no register but EAX can be
// trusted, ESP included: the probe finds the frame through that slot.
#include "call_probe.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace host {

// Macros, not constants: the assembly below is text, put together by the
// preprocessor.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
// The values that the callee finds in the registers it must keep.
#define DTS_PROBE_EBX 0x0EB0EB0E
#define DTS_PROBE_ESI 0x05105105
#define DTS_PROBE_EDI 0x0ED10ED1
#define DTS_PROBE_EBP 0x0EB90EB9
// And in the caller's words above its arguments.
#define DTS_PROBE_GUARD0 0x6A2D0C51
#define DTS_PROBE_GUARD1 0x6A2D0C52
#define DTS_PROBE_GUARD2 0x6A2D0C53
#define DTS_PROBE_GUARD3 0x6A2D0C54
#define DTS_TEXT(x) #x
#define DTS_VALUE(x) DTS_TEXT(x)

static_assert(offsetof(ProbeFrame, eax) == 16 && offsetof(ProbeFrame, ebx) == 28 &&
              offsetof(ProbeFrame, eflags) == 44 && offsetof(ProbeFrame, saved) == 52 &&
              offsetof(ProbeFrame, saved_mxcsr) == 72 &&
              offsetof(ProbeFrame, saved_status_word) == 78 && offsetof(ProbeFrame, guard) == 80 &&
              offsetof(ProbeFrame, x87) == 96 && sizeof(X87Environment) == 28 &&
              offsetof(ProbeFrame, state_taken) == 124 && offsetof(ProbeFrame, x87_kept) == 128);
static_assert(kMostProbedArguments == 8 && kGuardedWords == 4, "the assembly's figures");

}  // namespace host

// The frame's address to the thread's slot from EAX, and back into ECX,
// with no call and no use of the stack that the callee left.
// Position-independent Linux code would find its data by the address of
// its own code, which only a call gives: there the slot is a thread-local
// word, reached through GS at the offset that the link sets (the probe is
// linked into programs only, never into a shared library). A Windows
// program has no such offset for its own thread-local data in a form that
// one instruction reads, so the slot is a TLS index's, allocated as the
// program starts: its byte offset in the thread's environment block, read
// through FS, the way TlsGetValue reads it.
#if defined(_WIN32)
#define DTS_PROBE_TYPE
#define DTS_PROBE_FRAME_WORD
#define DTS_PROBE_STORE_FRAME     \
  "  movl dts_probe_slot, %edx\n" \
  "  movl %eax, %fs:(%edx)\n"
#define DTS_PROBE_LOAD_FRAME      \
  "  movl dts_probe_slot, %ecx\n" \
  "  movl %fs:(%ecx), %ecx\n"
#else
#define DTS_PROBE_TYPE ".type dts_probe_call, @function\n.hidden dts_probe_call\n"
#define DTS_PROBE_FRAME_WORD         \
  ".section .tbss,\"awT\",@nobits\n" \
  ".balign 4\n"                      \
  ".type dts_probe_frame, @object\n" \
  ".size dts_probe_frame, 4\n"       \
  "dts_probe_frame: .zero 4\n"
#define DTS_PROBE_STORE_FRAME "  movl %eax, %gs:dts_probe_frame@ntpoff\n"
#define DTS_PROBE_LOAD_FRAME "  movl %gs:dts_probe_frame@ntpoff, %ecx\n"
#endif

// What the broken paths keep of the caller's words above the arguments,
// from where they lay, before anything is pushed on the probe's own stack,
// which may reach them.
#define DTS_PROBE_KEEP_GUARDS \
  "  movl 24(%ecx), %edx\n"   \
  "  movl (%edx), %eax\n"     \
  "  movl %eax, 80(%ecx)\n"   \
  "  movl 4(%edx), %eax\n"    \
  "  movl %eax, 84(%ecx)\n"   \
  "  movl 8(%edx), %eax\n"    \
  "  movl %eax, 88(%ecx)\n"   \
  "  movl 12(%edx), %eax\n"   \
  "  movl %eax, 92(%ecx)\n"
// NOLINTEND(cppcoreguidelines-macro-usage)

#if defined(_WIN32)
// The slot's byte offset in the thread's environment block: TLS slots 0 to
// 63 lie there from 0xE10 on. The program allocates its index before any
// library is loaded, when the low slots are free; with none free it ends
// as a refused call does (below).
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::uint32_t dts_probe_slot asm("dts_probe_slot") = 0;
}
namespace {
[[gnu::constructor]] void AllocateProbeSlot() {
  constexpr DWORD kSlotsInBlock = 64;
  constexpr std::uint32_t kFirstSlot = 0xE10;
  const DWORD index = TlsAlloc();
  if (index >= kSlotsInBlock) {
    static_cast<void>(
        std::fputs("dtshost: no thread-local slot is free for the call probe\n", stderr));
    std::_Exit(host::kProbeRefusedStatus);
  }
  dts_probe_slot = kFirstSlot + 4 * index;
}
}  // namespace
#endif

// More arguments than the probe has room for: the tool's own mistake, so
// it ends the tool there, before anything is called, with status 70 (the
// software's own error, as sysexits.h numbers it), not abort(), which
// under wine may start a debugger. Reached by a jump from the probe's
// first instructions, with the count in EAX.
extern "C" [[noreturn]] __attribute__((regparm(1), used)) void ProbeRefuses(
    std::uint32_t count) asm("dts_probe_refuses");
extern "C" void ProbeRefuses(std::uint32_t count) {
  const std::string message = "dtshost: the call probe was given " + std::to_string(count) +
                              " arguments; it has room for " +
                              std::to_string(host::kMostProbedArguments) + "\n";
  static_cast<void>(std::fputs(message.c_str(), stderr));
  static_cast<void>(std::fflush(stderr));
  std::_Exit(host::kProbeRefusedStatus);
}

// The common case, every rule kept, costs the fewest instructions: it is
// tested on the registers as they are, with no call, the x87 state by its
// control word and, with FXAM and FLD1, its top register's and the one
// below its being empty and the stack's top where it was, and nothing is
// stored; only a broken rule
// stores them all, at 6 or 7, with the whole x87 environment, for the
// caller to judge. The frame comes in EAX (regparm); the callee's result
// goes back in EAX, and whether a rule was broken in EDX, as a 64-bit value
// is returned.
asm(DTS_PROBE_FRAME_WORD
    ".text\n"
    ".balign 16\n"
    ".globl dts_probe_call\n" DTS_PROBE_TYPE
    "dts_probe_call:\n"
    "  movl 8(%eax), %ecx\n"
    "  cmpl $8, %ecx\n"
    "  jbe 1f\n"
    "  movl %ecx, %eax\n"
    "  jmp dts_probe_refuses\n"
    "1:movl %ebx, 52(%eax)\n"
    "  movl %esi, 56(%eax)\n"
    "  movl %edi, 60(%eax)\n"
    "  movl %ebp, 64(%eax)\n"
    "  movl %esp, 68(%eax)\n"
    "  cmpl $2, 124(%eax)\n"  // the caller's state kept from an earlier call
    "  je 0f\n"
    "  stmxcsr 72(%eax)\n"
    "  fnstcw 76(%eax)\n"
    "  fnstsw 78(%eax)\n"
    "  andw $0x3800, 78(%eax)\n"  // the x87 stack's top alone
    // The two status words that the x87 state is tested by, side by side:
    // FXAM's, ST(0) empty (C3 and C0 set, C2 clear) and the top where it
    // was, then FLD1's, no stack overflow (C1 clear) and the top one below.
    "  movzwl 78(%eax), %edx\n"
    "  leal 0x3800(%edx), %ebx\n"
    "  andl $0x3800, %ebx\n"
    "  shll $16, %ebx\n"
    "  orl %ebx, %edx\n"
    "  orl $0x4100, %edx\n"
    "  movl %edx, 128(%eax)\n"
    "  shll 124(%eax)\n"  // 1, taken once, becomes 2; 0 stays 0
    "0:" DTS_PROBE_STORE_FRAME
    // A 16-byte boundary, less misalign, reached again once the arguments
    // are pushed; above them the four guarded words, and the whole 48
    // bytes below the probe's own.
    "  movl 4(%eax), %edx\n"
    "  andl $-16, %esp\n"
    "  subl 12(%eax), %esp\n"
    "  leal -48(%esp,%ecx,4), %esp\n"
    "  movl %esp, 24(%eax)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_GUARD0) ", (%esp)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_GUARD1) ", 4(%esp)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_GUARD2) ", 8(%esp)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_GUARD3) ", 12(%esp)\n"
    "  jecxz 3f\n"
    "2:pushl -4(%edx,%ecx,4)\n"  // the last argument first
    "  decl %ecx\n"
    "  jnz 2b\n"
    "3:movl $" DTS_VALUE(DTS_PROBE_EBX) ", %ebx\n"
    "  movl $" DTS_VALUE(DTS_PROBE_ESI) ", %esi\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EDI) ", %edi\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBP) ", %ebp\n"
    "  call *(%eax)\n"
    // Only EIP and EAX, the result, are known now; ECX and EDX are free.
    DTS_PROBE_LOAD_FRAME
    "  cmpl $" DTS_VALUE(DTS_PROBE_EBX) ", %ebx\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_ESI) ", %esi\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_EDI) ", %edi\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_EBP) ", %ebp\n"
    "  jne 6f\n"
    "  cmpl 24(%ecx), %esp\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_GUARD0) ", (%esp)\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_GUARD1) ", 4(%esp)\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_GUARD2) ", 8(%esp)\n"
    "  jne 6f\n"
    "  cmpl $" DTS_VALUE(DTS_PROBE_GUARD3) ", 12(%esp)\n"
    "  jne 6f\n"
    "  pushfl\n"
    "  testl $0x400, (%esp)\n"  // the direction flag
    "  jnz 5f\n"
    "  movl 68(%ecx), %esp\n"
    // The x87 state, in the frame's EAX and ESP fields, which only a
    // broken rule fills: the control word, then the status word with
    // FXAM's verdict on ST(0) in C3, C2 and C0 (1, 0, 1: empty) and the
    // stack's top, which must be where it was; then whether ST(7), the
    // register that a push fills first, is empty too, which FLD1 tells by
    // C1, set by a push onto a full register (a value pushed and then
    // hidden with FINCSTP leaves the top where it was and ST(0) empty).
    // Both status words, and MXCSR, are stored before any is tested, so
    // that the slow stores overlap; FLD1's value is popped once all is
    // found kept, and on the broken path unless it overflowed.
    "  fnstcw 20(%ecx)\n"
    "  fxam\n"
    "  fnstsw 16(%ecx)\n"
    "  fld1\n"
    "  fnstsw 18(%ecx)\n"
    "  stmxcsr 48(%ecx)\n"
    "  movzwl 20(%ecx), %edx\n"
    "  cmpw 76(%ecx), %dx\n"
    "  jne 7f\n"
    "  movl 16(%ecx), %edx\n"  // both status words: C3, C2, C0, C1 and the tops
    "  andl $0x3A007D00, %edx\n"
    "  cmpl 128(%ecx), %edx\n"
    "  jne 7f\n"
    "  movl 48(%ecx), %edx\n"  // MXCSR but its sticky flags
    "  xorl 72(%ecx), %edx\n"
    "  testl $-64, %edx\n"
    "  jnz 7f\n"
    "  fstp %st(0)\n"
    "  movl 52(%ecx), %ebx\n"
    "  movl 56(%ecx), %esi\n"
    "  movl 60(%ecx), %edi\n"
    "  movl 64(%ecx), %ebp\n"
    "  xorl %edx, %edx\n"
    "  ret\n"
    // The direction flag set: ESP back where the callee left it.
    "5:popl %edx\n"
    // A register, ESP, a guarded word or the direction flag broken: all of
    // them as they are, the flags pushed on the probe's own stack, not on
    // ESP as the callee left it, which may point anywhere.
    "6:movl %eax, 16(%ecx)\n"
    "  movl %esp, 20(%ecx)\n"
    "  movl %ebx, 28(%ecx)\n"
    "  movl %esi, 32(%ecx)\n"
    "  movl %edi, 36(%ecx)\n"
    "  movl %ebp, 40(%ecx)\n"
    DTS_PROBE_KEEP_GUARDS
    "  movl 68(%ecx), %esp\n"
    "  pushfl\n"
    "  popl 44(%ecx)\n"
    "  cld\n"
    "  jmp 9f\n"
    // The floating-point state broken: the registers, the stack and the
    // flags were as they should be. FLD1's value goes unless it found
    // ST(7) full: then the register stays full and the top moved, as the
    // whole environment below shows; popping it would empty the register
    // and, were the invalid-operation exception unmasked, raise it.
    "7:testb $0x02, 19(%ecx)\n"
    "  jnz 10f\n"
    "  fstp %st(0)\n"
    "10:movl %eax, 16(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBX) ", 28(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_ESI) ", 32(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EDI) ", 36(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBP) ", 40(%ecx)\n"
    "  movl 24(%ecx), %edx\n"
    "  movl %edx, 20(%ecx)\n"
    "  movl $0, 44(%ecx)\n"
    DTS_PROBE_KEEP_GUARDS
    // The whole x87 environment (FNSTENV masks every exception, which the
    // saved control word then puts back), MXCSR, and the x87 stack emptied
    // when the callee left it other than empty.
    "9:fnstenv 96(%ecx)\n"
    "  stmxcsr 48(%ecx)\n"
    "  cmpw $0xFFFF, 104(%ecx)\n"  // the tag word: 0xFFFF when empty
    "  jne 4f\n"
    "  movzwl 100(%ecx), %edx\n"  // and the top where it was
    "  xorw 78(%ecx), %dx\n"
    "  testl $0x3800, %edx\n"
    "  jz 8f\n"
    "4:fninit\n"  // values left on the x87 stack go
    "8:fldcw 76(%ecx)\n"
    "  ldmxcsr 72(%ecx)\n"
    "  movl 16(%ecx), %eax\n"
    "  movl 52(%ecx), %ebx\n"
    "  movl 56(%ecx), %esi\n"
    "  movl 60(%ecx), %edi\n"
    "  movl 64(%ecx), %ebp\n"
    "  movl $1, %edx\n"
    "  ret\n");

namespace host {

ProbedCall CallProbed(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                      std::uint32_t misalign) {
  ProbeFrame frame;
  frame.function = function;
  frame.arguments = arguments;
  frame.count = count;
  frame.misalign = misalign;
  const std::uint64_t probed = ProbeCall(&frame);
  if (ProbeBroken(probed)) return Judged(frame);
  // Every rule kept: the registers and the state were as they should be.
  ProbedCall call;
  call.result = ProbeResult(probed);
  return call;
}

ProbedCall Judged(const ProbeFrame& frame) {
  ProbedCall call;
  call.result = frame.eax;
  call.imbalance = static_cast<std::int32_t>(frame.expected_esp - frame.esp);
  constexpr std::uint32_t kDirectionFlag = 1u << 10;
  // The status bits of MXCSR (0 to 5) are sticky flags, not a setting.
  constexpr std::uint32_t kMxcsrFlags = 0x3F;
  const std::uint32_t mxcsr_changed = (frame.mxcsr ^ frame.saved_mxcsr) & ~kMxcsrFlags;
  const std::uint32_t control_word_changed =
      (frame.x87.control_word ^ frame.saved_control_word) & 0xFFFF;
  // Values left, or the top moved, which hides them from FXAM.
  constexpr std::uint32_t kX87Top = 0x3800;
  const bool x87_stack_used = (~frame.x87.tag_word & 0xFFFF) != 0 ||
                              ((frame.x87.status_word ^ frame.saved_status_word) & kX87Top) != 0;
  constexpr std::uint32_t kGuards[kGuardedWords] = {DTS_PROBE_GUARD0, DTS_PROBE_GUARD1,
                                                    DTS_PROBE_GUARD2, DTS_PROBE_GUARD3};
  bool guards_changed = false;
  for (std::uint32_t i = 0; i < kGuardedWords; ++i) {
    guards_changed = guards_changed || frame.guard[i] != kGuards[i];
  }
  const struct {
    bool broken;
    ProbeRule rule;
  } rules[] = {
      {frame.ebx != DTS_PROBE_EBX, kKeepsEbx},
      {frame.esi != DTS_PROBE_ESI, kKeepsEsi},
      {frame.edi != DTS_PROBE_EDI, kKeepsEdi},
      {frame.ebp != DTS_PROBE_EBP, kKeepsEbp},
      {call.imbalance != 0, kRemovesArguments},
      {(frame.eflags & kDirectionFlag) != 0, kClearsDirection},
      {control_word_changed != 0, kKeepsControlWord},
      {x87_stack_used, kEmptiesX87Stack},
      {mxcsr_changed != 0, kKeepsMxcsr},
      {guards_changed, kKeepsCallerStack},
  };
  for (const auto& r : rules) {
    if (r.broken) call.broken |= r.rule;
  }
  return call;
}

std::string BrokenRules(const ProbedCall& call, std::uint32_t rules) {
  const struct {
    ProbeRule rule;
    const char* words;
  } kWords[] = {
      {kKeepsEbx, "changes EBX"},
      {kKeepsEsi, "changes ESI"},
      {kKeepsEdi, "changes EDI"},
      {kKeepsEbp, "changes EBP"},
      {kRemovesArguments, nullptr},
      {kClearsDirection, "leaves the direction flag set"},
      {kKeepsControlWord, "changes the x87 control word"},
      {kEmptiesX87Stack, "leaves values on the x87 register stack"},
      {kKeepsMxcsr, "changes MXCSR"},
      {kKeepsCallerStack, "writes the caller's stack above its arguments"},
  };
  std::string text;
  for (const auto& w : kWords) {
    if ((call.broken & rules & w.rule) == 0) continue;
    if (!text.empty()) text += ", ";
    text += w.words != nullptr ? std::string(w.words)
                               : "leaves the stack " + std::to_string(call.imbalance) +
                                     " bytes off: it is not stdcall";
  }
  return text;
}

}  // namespace host
