// call_probe.cpp -- the probe's code, in assembly, and the words for what it finds.
//
// The probe is one function of its own, dts_probe_call(ProbeFrame*), so
// that no compiler keeps anything in a register across the callee. It
// saves the caller's EBX, ESI, EDI, EBP, ESP, x87 control word and MXCSR
// in the frame, and the frame's address in dts_probe_frame, a word of its own
// data. After the callee returns, no register but EAX can be trusted,
// ESP included: the probe finds the frame through dts_probe_frame.
#include "call_probe.h"

#include <cstddef>

namespace host {

// Macros, not constants: the assembly below is text, put together by the
// preprocessor.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
// The values that the callee finds in the registers it must keep.
#define DTS_PROBE_EBX 0x0EB0EB0E
#define DTS_PROBE_ESI 0x05105105
#define DTS_PROBE_EDI 0x0ED10ED1
#define DTS_PROBE_EBP 0x0EB90EB9
#define DTS_TEXT(x) #x
#define DTS_VALUE(x) DTS_TEXT(x)

static_assert(offsetof(ProbeFrame, eax) == 16 && offsetof(ProbeFrame, ebx) == 28 &&
              offsetof(ProbeFrame, eflags) == 44 && offsetof(ProbeFrame, saved) == 52 &&
              offsetof(ProbeFrame, saved_mxcsr) == 72 && offsetof(ProbeFrame, x87) == 80 &&
              sizeof(X87Environment) == 28);

}  // namespace host

// The frame's address to dts_probe_frame from EAX, and back into ECX, in
// one instruction each, with no call and no use of the stack that the
// callee left. A Windows program may use absolute addresses. Position-
// independent Linux code would find its data by the address of its own
// code, which only a call gives: there the word is the thread's own,
// reached through GS at the offset that the link sets (the probe is linked
// into programs only, never into a shared library).
#if defined(_WIN32)
#define DTS_PROBE_TYPE
#define DTS_PROBE_FRAME_WORD \
  ".data\n"                  \
  ".balign 4\n"              \
  "dts_probe_frame: .long 0\n"
#define DTS_PROBE_STORE_FRAME "  movl %eax, dts_probe_frame\n"
#define DTS_PROBE_LOAD_FRAME "  movl dts_probe_frame, %ecx\n"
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
// NOLINTEND(cppcoreguidelines-macro-usage)

// The common case, every rule kept, costs the fewest instructions: it is
// tested on the registers as they are, with no call, and nothing is stored;
// only a broken rule stores them all, at 6 or 7, for the caller to judge.
// The frame comes in EAX (regparm); the callee's result goes back in EAX,
// and whether a rule was broken in EDX, as a 64-bit value is returned.
asm(DTS_PROBE_FRAME_WORD
    ".text\n"
    ".balign 16\n"
    ".globl dts_probe_call\n" DTS_PROBE_TYPE
    "dts_probe_call:\n"
    "  movl %ebx, 52(%eax)\n"
    "  movl %esi, 56(%eax)\n"
    "  movl %edi, 60(%eax)\n"
    "  movl %ebp, 64(%eax)\n"
    "  movl %esp, 68(%eax)\n"
    "  stmxcsr 72(%eax)\n"
    "  fnstcw 76(%eax)\n"
    DTS_PROBE_STORE_FRAME
    // A 16-byte boundary, shifted by misalign, reached again once the
    // arguments are pushed; 32 bytes below the probe's own, room for 8.
    "  movl 8(%eax), %ecx\n"
    "  movl 4(%eax), %edx\n"
    "  andl $-16, %esp\n"
    "  subl 12(%eax), %esp\n"
    "  leal -32(%esp,%ecx,4), %esp\n"
    "  movl %esp, 24(%eax)\n"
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
    "  pushfl\n"
    "  testl $0x400, (%esp)\n"  // the direction flag
    "  jnz 5f\n"
    "  movl 68(%ecx), %esp\n"
    "  fnstenv 80(%ecx)\n"
    "  fldcw 76(%ecx)\n"          // FNSTENV masked every exception
    "  cmpw $0xFFFF, 88(%ecx)\n"  // the tag word: 0xFFFF when empty
    "  jne 7f\n"
    "  movzwl 80(%ecx), %edx\n"  // the control word
    "  cmpw 76(%ecx), %dx\n"
    "  jne 7f\n"
    "  stmxcsr 48(%ecx)\n"  // MXCSR but its sticky flags
    "  movl 48(%ecx), %edx\n"
    "  xorl 72(%ecx), %edx\n"
    "  testl $-64, %edx\n"
    "  jnz 7f\n"
    "  movl 52(%ecx), %ebx\n"
    "  movl 56(%ecx), %esi\n"
    "  movl 60(%ecx), %edi\n"
    "  movl 64(%ecx), %ebp\n"
    "  xorl %edx, %edx\n"
    "  ret\n"
    // The direction flag set: ESP back where the callee left it.
    "5:popl %edx\n"
    // A register, ESP or the direction flag broken: all of them as they
    // are, the flags pushed on the probe's own stack, not on ESP as the
    // callee left it, which may point anywhere.
    "6:movl %eax, 16(%ecx)\n"
    "  movl %esp, 20(%ecx)\n"
    "  movl %ebx, 28(%ecx)\n"
    "  movl %esi, 32(%ecx)\n"
    "  movl %edi, 36(%ecx)\n"
    "  movl %ebp, 40(%ecx)\n"
    "  movl 68(%ecx), %esp\n"
    "  pushfl\n"
    "  popl 44(%ecx)\n"
    "  cld\n"
    "  fnstenv 80(%ecx)\n"
    "  jmp 9f\n"
    // The floating-point state broken: the registers were as they should be.
    "7:movl %eax, 16(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBX) ", 28(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_ESI) ", 32(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EDI) ", 36(%ecx)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBP) ", 40(%ecx)\n"
    "  movl 24(%ecx), %edx\n"
    "  movl %edx, 20(%ecx)\n"
    "  movl $0, 44(%ecx)\n"
    "9:stmxcsr 48(%ecx)\n"
    "  cmpw $0xFFFF, 88(%ecx)\n"
    "  je 8f\n"
    "  fninit\n"  // values left on the x87 stack go
    "8:fldcw 76(%ecx)\n"
    "  ldmxcsr 72(%ecx)\n"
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
  call.control_word = static_cast<std::uint16_t>(frame.saved_control_word);
  call.mxcsr = frame.mxcsr;
  return call;
}

ProbedCall Judged(const ProbeFrame& frame) {
  ProbedCall call;
  call.result = frame.eax;
  call.control_word = static_cast<std::uint16_t>(frame.x87.control_word);
  call.mxcsr = frame.mxcsr;
  call.imbalance = static_cast<std::int32_t>(frame.expected_esp - frame.esp);
  constexpr std::uint32_t kDirectionFlag = 1u << 10;
  // The status bits of MXCSR (0 to 5) are sticky flags, not a setting.
  constexpr std::uint32_t kMxcsrFlags = 0x3F;
  const std::uint32_t mxcsr_changed = (frame.mxcsr ^ frame.saved_mxcsr) & ~kMxcsrFlags;
  const std::uint32_t control_word_changed =
      (frame.x87.control_word ^ frame.saved_control_word) & 0xFFFF;
  const std::uint32_t x87_stack_used = ~frame.x87.tag_word & 0xFFFF;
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
      {x87_stack_used != 0, kEmptiesX87Stack},
      {mxcsr_changed != 0, kKeepsMxcsr},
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
