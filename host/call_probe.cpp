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

// The frame's address to dts_probe_frame from EAX, and back into ECX. A
// Windows program may use absolute addresses; position-independent Linux
// code finds its data by the address of its own code, which a call pushes
// (on whatever stack the callee left).
#if defined(_WIN32)
#define DTS_PROBE_TYPE
#define DTS_PROBE_STORE_FRAME "  movl %eax, dts_probe_frame\n"
#define DTS_PROBE_LOAD_FRAME "  movl dts_probe_frame, %ecx\n"
#else
#define DTS_PROBE_TYPE ".type dts_probe_call, @function\n"
#define DTS_PROBE_STORE_FRAME \
  "  call 1f\n"               \
  "1:popl %ecx\n"             \
  "  movl %eax, dts_probe_frame-1b(%ecx)\n"
#define DTS_PROBE_LOAD_FRAME \
  "  call 4f\n"              \
  "4:popl %ecx\n"            \
  "  movl dts_probe_frame-4b(%ecx), %ecx\n"
#endif
// NOLINTEND(cppcoreguidelines-macro-usage)

asm(".data\n"
    ".balign 4\n"
    "dts_probe_frame: .long 0\n"
    ".text\n"
    ".balign 16\n"
    ".globl dts_probe_call\n" DTS_PROBE_TYPE
    "dts_probe_call:\n"
    "  movl 4(%esp), %eax\n"
    "  movl %ebx, 52(%eax)\n"
    "  movl %esi, 56(%eax)\n"
    "  movl %edi, 60(%eax)\n"
    "  movl %ebp, 64(%eax)\n"
    "  movl %esp, 68(%eax)\n"
    "  stmxcsr 72(%eax)\n"
    "  fnstcw 76(%eax)\n"
    DTS_PROBE_STORE_FRAME
    // A 16-byte boundary, reached again once the arguments are pushed,
    // then shifted by misalign.
    "  movl 8(%eax), %ecx\n"
    "  movl 4(%eax), %edx\n"
    "  andl $-16, %esp\n"
    "  subl $16, %esp\n"
    "  leal (%esp,%ecx,4), %esp\n"
    "  subl 12(%eax), %esp\n"
    "  movl %esp, 24(%eax)\n"
    "  testl %ecx, %ecx\n"
    "  jz 3f\n"
    "2:pushl -4(%edx,%ecx,4)\n"  // the last argument first
    "  decl %ecx\n"
    "  jnz 2b\n"
    "3:movl (%eax), %ecx\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBX) ", %ebx\n"
    "  movl $" DTS_VALUE(DTS_PROBE_ESI) ", %esi\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EDI) ", %edi\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBP) ", %ebp\n"
    "  call *%ecx\n"
    // Only EIP and EAX, the result, are known now; ECX is free. The common
    // case, every rule kept, is tested on the registers as they are; only
    // a broken rule stores them all, at 6 or 7, for the caller to judge.
    DTS_PROBE_LOAD_FRAME
    "  movl %eax, 16(%ecx)\n"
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
    "  popl %edx\n"
    "  testl $0x400, %edx\n"  // the direction flag
    "  jnz 6f\n"
    "  movl 68(%ecx), %esp\n"
    "  movl %ecx, %eax\n"
    "  fnstenv 80(%eax)\n"
    "  fldcw 76(%eax)\n"  // FNSTENV masked every exception
    "  cmpw $0xFFFF, 88(%eax)\n"  // the tag word: 0xFFFF when empty
    "  jne 7f\n"
    "  movw 80(%eax), %dx\n"  // the control word
    "  cmpw 76(%eax), %dx\n"
    "  jne 7f\n"
    "  stmxcsr 48(%eax)\n"  // MXCSR but its sticky flags
    "  movl 48(%eax), %edx\n"
    "  xorl 72(%eax), %edx\n"
    "  testl $-64, %edx\n"
    "  jnz 7f\n"
    "  xorl %ecx, %ecx\n"
    "  jmp 8f\n"
    // A register, ESP or the direction flag broken: all of them as they are.
    "6:movl %esp, 20(%ecx)\n"
    "  movl %ebx, 28(%ecx)\n"
    "  movl %esi, 32(%ecx)\n"
    "  movl %edi, 36(%ecx)\n"
    "  movl %ebp, 40(%ecx)\n"
    "  pushfl\n"
    "  popl 44(%ecx)\n"
    "  movl 68(%ecx), %esp\n"
    "  movl %ecx, %eax\n"
    "  cld\n"
    "  fnstenv 80(%eax)\n"
    "  jmp 9f\n"
    // The floating-point state broken: the registers were as they should be.
    "7:movl $" DTS_VALUE(DTS_PROBE_EBX) ", 28(%eax)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_ESI) ", 32(%eax)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EDI) ", 36(%eax)\n"
    "  movl $" DTS_VALUE(DTS_PROBE_EBP) ", 40(%eax)\n"
    "  movl 24(%eax), %edx\n"
    "  movl %edx, 20(%eax)\n"
    "  movl $0, 44(%eax)\n"
    "9:stmxcsr 48(%eax)\n"
    "  cmpw $0xFFFF, 88(%eax)\n"
    "  je 5f\n"
    "  fninit\n"  // values left on the x87 stack go
    "5:fldcw 76(%eax)\n"
    "  ldmxcsr 72(%eax)\n"
    "  movl $1, %ecx\n"
    "8:movl 52(%eax), %ebx\n"
    "  movl 56(%eax), %esi\n"
    "  movl 60(%eax), %edi\n"
    "  movl 64(%eax), %ebp\n"
    "  movl %ecx, %eax\n"
    "  ret\n");

namespace host {

ProbedCall CallProbed(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                      std::uint32_t misalign) {
  ProbeFrame frame;
  frame.function = function;
  frame.arguments = arguments;
  frame.count = count;
  frame.misalign = misalign;
  if (ProbeCall(&frame) != 0) return Judged(frame);
  // Every rule kept: the registers and the state were as they should be.
  ProbedCall call;
  call.result = frame.eax;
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
