// call_probe.h -- call an export of the library and check the rules it must keep.
//
// Every call that the tool makes into the library goes through CallProbed.
// Before the call it puts known values into EBX, ESI, EDI and EBP, the
// registers that a stdcall callee must keep, and it keeps its own stack
// pointer in memory that the callee cannot reach through any register.
// Above the arguments it puts four known words, the caller's as a host
// that pushes its arguments has them there. After the call it checks those
// registers, ESP, the four words, the direction flag, the x87 control word
// and register stack and MXCSR, and puts all of them back, so that a callee
// that breaks a rule cannot break the caller. Several threads may call
// through the probe at once: it keeps its frame's address in a slot of the
// calling thread's own (a thread-local word on Linux, a TLS index's slot
// on Windows).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The rules, one bit each in ProbedCall::broken.
enum ProbeRule : std::uint32_t {
  kKeepsEbx = 1u << 0,
  kKeepsEsi = 1u << 1,
  kKeepsEdi = 1u << 2,
  kKeepsEbp = 1u << 3,
  kRemovesArguments = 1u << 4,  // stdcall: ESP after the call is ESP before the pushes
  kClearsDirection = 1u << 5,   // the direction flag is clear on return
  kKeepsControlWord = 1u << 6,  // the x87 control word (precision, rounding, masks)
  kEmptiesX87Stack = 1u << 7,   // no value is left on the x87 register stack
  kKeepsMxcsr = 1u << 8,        // the SSE rounding, flush-to-zero and masks
  kKeepsCallerStack = 1u << 9,  // the caller's words just above the arguments
};

// The rules that stdcall alone sets; the others are the registers' and
// the floating-point state's.
inline constexpr std::uint32_t kStackRules = kRemovesArguments | kKeepsCallerStack;
inline constexpr std::uint32_t kRegisterRules = ~kStackRules;

struct ProbedCall {
  std::uint32_t result = 0;    // EAX after the call
  std::int32_t imbalance = 0;  // ESP before pushing minus ESP after the call
  std::uint32_t broken = 0;    // the ProbeRule bits that the call broke
};

// The most arguments that the probe has room for; it refuses more, ending
// the tool with a message and kProbeRefusedStatus, whoever calls it.
inline constexpr std::uint32_t kMostProbedArguments = 8;
inline constexpr int kProbeRefusedStatus = 70;
// The caller's words above the arguments that the probe guards.
inline constexpr std::uint32_t kGuardedWords = 4;

// What the probe is given and what it finds, at the offsets that its
// code uses.
struct X87Environment {  // as FNSTENV writes it in 32-bit protected mode
  std::uint32_t control_word;
  std::uint32_t status_word;
  std::uint32_t tag_word;  // two bits a register, 11 for empty
  std::uint32_t rest[4];
};
struct ProbeFrame {
  const void* function;                // 0
  const std::uint32_t* arguments;      // 4
  std::uint32_t count;                 // 8
  std::uint32_t misalign;              // 12
  std::uint32_t eax;                   // 16: after the call; eax to eflags only for a broken rule
  std::uint32_t esp;                   // 20
  std::uint32_t expected_esp;          // 24: before the pushes
  std::uint32_t ebx, esi, edi, ebp;    // 28, 32, 36, 40
  std::uint32_t eflags;                // 44
  std::uint32_t mxcsr;                 // 48
  std::uint32_t saved[5];              // 52: the caller's EBX, ESI, EDI, EBP, ESP
  std::uint32_t saved_mxcsr;           // 72
  std::uint16_t saved_control_word;    // 76
  std::uint16_t saved_status_word;     // 78: its x87 stack top bits alone
  std::uint32_t guard[kGuardedWords];  // 80: the words above the arguments after the call
  X87Environment x87;                  // 96: after the call
  // 124: 0, the probe takes the caller's MXCSR, x87 control word and stack
  // top (saved_...) before every call. 1: before this call, and from then
  // on keeps them, set to 2, for a caller that calls again and again in
  // the same state, which the probe puts back after a broken call: reading
  // that state costs more than the rest of a call that keeps every rule.
  std::uint32_t state_taken = 0;
  // 128: what FXAM's two status words (16 and 18) keep of their C3, C2, C0
  // and top bits when every rule is kept: both registers empty and the
  // top where it was. Set when the state is taken.
  std::uint32_t x87_kept = 0;
};

// The probe itself, for a caller that needs no more than the result in
// the common case: fills the rest of `frame` from its first four fields,
// and gives the callee's EAX and whether the call broke a rule, which
// ProbeResult and ProbeBroken take apart. The frame's address comes in EAX
// (regparm) and the two words go back in EAX and EDX, the fewest
// instructions each way; hidden, so that position-independent code calls
// it directly, with no address of the global offset table in EBX (a
// Windows program has no such table).
#if defined(_WIN32)
extern "C" __attribute__((regparm(1))) std::uint64_t ProbeCall(ProbeFrame* frame) asm(
    "dts_probe_call");
#else
extern "C" __attribute__((regparm(1), visibility("hidden"))) std::uint64_t ProbeCall(
    ProbeFrame* frame) asm("dts_probe_call");
#endif
inline std::uint32_t ProbeResult(std::uint64_t probed) {
  return static_cast<std::uint32_t>(probed);
}
inline bool ProbeBroken(std::uint64_t probed) {
  return (probed >> 32) != 0;
}

// What a call through ProbeCall broke, from its frame; only when
// ProbeBroken, since a call that kept every rule leaves the fields of the
// callee's registers (eax to eflags) unwritten.
ProbedCall Judged(const ProbeFrame& frame);

// Calls `function` with `count` 32-bit arguments (at most
// kMostProbedArguments, the first at the lowest address, as stdcall pushes
// them). `misalign` (0, 4, 8 or 12) puts ESP at 16n - misalign at the
// call, since a host may call with a stack aligned to 4 bytes only.
ProbedCall CallProbed(const void* function, const std::uint32_t* arguments, std::uint32_t count,
                      std::uint32_t misalign = 0);

// The rules of `rules` that were broken, in words, for a message: "changes
// EBX, leaves the direction flag set"; the stack's with its bytes.
std::string BrokenRules(const ProbedCall& call, std::uint32_t rules = ~0u);

}  // namespace host
