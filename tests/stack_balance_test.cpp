// stack_balance_test.cpp -- the call probe, and every export removing its own arguments.
#include <cstring>
#include <thread>
#include <vector>

#include "call_probe.h"
#include "def_argument_bytes.h"
#include "library.h"

namespace {

// Kept out of line so that the probe meets a real function with a real return sequence. Under
// cdecl the caller removes the argument; under stdcall, as in the twin below, the callee does.
extern "C" __attribute__((cdecl, noinline)) std::uint32_t CdeclTwice(std::uint32_t value) {
  return 2 * value;
}
extern "C" __attribute__((stdcall, noinline)) std::uint32_t StdcallTwice(std::uint32_t value) {
  return 2 * value;
}

// The measurement itself must tell the two conventions apart.
TEST(StackBalance, MeasurementTellsCdeclFromStdcall) {
  // One word is passed, so a callee that leaves its arguments behind is off by exactly 4 bytes.
  const std::uint32_t argument[] = {21};
  const host::ProbedCall cdecl_call =
      host::CallProbed(reinterpret_cast<const void*>(CdeclTwice), argument, 1);
  const host::ProbedCall stdcall_call =
      host::CallProbed(reinterpret_cast<const void*>(StdcallTwice), argument, 1);
  EXPECT_EQ(cdecl_call.result, 42u);
  // A positive imbalance counts bytes left on the stack; a callee that removes too many gives a
  // negative one.
  EXPECT_EQ(cdecl_call.imbalance, 4) << "cdecl leaves its argument on the stack";
  EXPECT_EQ(stdcall_call.result, 42u);
  EXPECT_EQ(stdcall_call.imbalance, 0);
}

// Callees that take one argument, remove it (but one) and break one rule each.
#define DTS_BREAKER(name, body) ".globl " name "\n" name ":\n" body "\n"
// Written in assembly because a compiler would save and restore these registers itself. "ret $4"
// removes the one argument, so the stack rule stays kept while another is broken; the plain "ret"
// leaves the argument, and "ret $8" takes one word too many. Where a body borrows stack space, it
// gives it back before returning.
asm(".text\n"  //
    DTS_BREAKER("dts_breaks_ebx", "movl $1, %ebx\n ret $4") DTS_BREAKER("dts_breaks_esi",
                                                                        "movl $1, %esi\n ret $4")
        DTS_BREAKER("dts_breaks_edi", "movl $1, %edi\n ret $4") DTS_BREAKER(
            "dts_breaks_ebp", "movl $1, %ebp\n ret $4") DTS_BREAKER("dts_breaks_stack", "ret")
            DTS_BREAKER("dts_breaks_direction", "std\n ret $4")
                DTS_BREAKER("dts_breaks_control_word",
                            "pushl $0x0C7F\n fldcw (%esp)\n addl $4, %esp\n ret $4")
                    DTS_BREAKER("dts_breaks_x87_stack", "fld1\n fld1\n ret $4") DTS_BREAKER(
                        "dts_breaks_mxcsr",
                        "subl $4, %esp\n stmxcsr (%esp)\n orl $0x8040, (%esp)\n ldmxcsr (%esp)\n"
                        " addl $4, %esp\n ret $4")
                        DTS_BREAKER("dts_breaks_all",
                                    "movl $1, %ebx\n movl $2, %esi\n movl $3, %edi\n"
                                    " movl $4, %ebp\n std\n fld1\n ret $8"));
// The asm labels bind these names to the assembly symbols above. The empty parameter lists do not
// describe the real arguments: the functions are used only as addresses for CallProbed and must
// not be called directly.
extern "C" void BreaksEbx() asm("dts_breaks_ebx");
extern "C" void BreaksEsi() asm("dts_breaks_esi");
extern "C" void BreaksEdi() asm("dts_breaks_edi");
extern "C" void BreaksEbp() asm("dts_breaks_ebp");
extern "C" void BreaksStack() asm("dts_breaks_stack");
extern "C" void BreaksDirection() asm("dts_breaks_direction");
extern "C" void BreaksControlWord() asm("dts_breaks_control_word");
extern "C" void BreaksX87Stack() asm("dts_breaks_x87_stack");
extern "C" void BreaksMxcsr() asm("dts_breaks_mxcsr");
extern "C" void BreaksAll() asm("dts_breaks_all");

// Callees that take one argument and remove it: one writes the caller's
// word just above its argument, one the top guarded word; one writes its
// own argument, which is its to write.
asm(".text\n"
    ".globl dts_writes_above\n"
    "dts_writes_above:\n"
    "  movl $0, 8(%esp)\n"
    "  ret $4\n"
    ".globl dts_writes_four_words_above\n"
    "dts_writes_four_words_above:\n"
    "  incl 20(%esp)\n"
    "  ret $4\n"
    ".globl dts_writes_own_argument\n"
    "dts_writes_own_argument:\n"
    "  movl $0, 4(%esp)\n"
    "  ret $4\n"
    // ESP as it was at the call: the return address's slot plus 4.
    ".globl dts_reports_esp\n"
    "dts_reports_esp:\n"
    "  leal 4(%esp), %eax\n"
    "  ret $4\n"
    ".globl dts_reports_esp_of_no_arguments\n"
    "dts_reports_esp_of_no_arguments:\n"
    "  leal 4(%esp), %eax\n"
    "  ret\n"
    // Leaves the x87 stack empty but its top moved by one.
    ".globl dts_moves_x87_top\n"
    "dts_moves_x87_top:\n"
    "  fdecstp\n"
    "  ret $4\n"
    // Leaves a value in ST(7), its top where it was: pushed, then hidden.
    ".globl dts_hides_x87_value\n"
    "dts_hides_x87_value:\n"
    "  fld1\n"
    "  fincstp\n"
    "  ret $4\n");
extern "C" void WritesAbove() asm("dts_writes_above");
extern "C" void WritesFourWordsAbove() asm("dts_writes_four_words_above");
extern "C" void WritesOwnArgument() asm("dts_writes_own_argument");
extern "C" void ReportsEsp() asm("dts_reports_esp");
extern "C" void ReportsEspOfNoArguments() asm("dts_reports_esp_of_no_arguments");
extern "C" void MovesX87Top() asm("dts_moves_x87_top");
extern "C" void HidesX87Value() asm("dts_hides_x87_value");

// The state a probed call could leave disturbed for its caller, taken before and after each call
// and compared field by field.
struct FloatingState {
  std::uint16_t control_word;
  std::uint32_t mxcsr;
  std::uint32_t eflags;
  std::uint16_t tag_word;
};

// fnstenv masks the x87 exceptions as it stores the environment, so the control word saved first
// is loaded again last. The EFLAGS output is marked early-clobber because it is written before the
// later memory operands are used, and must not share a register with their addresses.
FloatingState State() {
  FloatingState state;
  std::uint32_t environment[7];
  asm volatile("fnstcw %0\n\tstmxcsr %1\n\tpushfl\n\tpopl %2\n\tfnstenv %3\n\tfldcw %0"
               : "=m"(state.control_word), "=m"(state.mxcsr), "=&r"(state.eflags),
                 "=m"(environment));
  // The third word of the 32-bit environment holds the tag word in its low half; 0xFFFF means that
  // all eight x87 registers are empty.
  state.tag_word = static_cast<std::uint16_t>(environment[2]);
  return state;
}

// Each broken rule is named alone, and the caller finds its registers, its
// stack and its floating-point state as they were.
TEST(CallProbe, NamesEachBrokenRuleAndPutsItRight) {
  const struct {
    void (*function)();
    std::uint32_t broken;
    const char* words;
  } cases[] = {
      {BreaksEbx, host::kKeepsEbx, "changes EBX"},
      {BreaksEsi, host::kKeepsEsi, "changes ESI"},
      {BreaksEdi, host::kKeepsEdi, "changes EDI"},
      {BreaksEbp, host::kKeepsEbp, "changes EBP"},
      {BreaksStack, host::kRemovesArguments, "leaves the stack 4 bytes off: it is not stdcall"},
      {BreaksDirection, host::kClearsDirection, "leaves the direction flag set"},
      {BreaksControlWord, host::kKeepsControlWord, "changes the x87 control word"},
      {BreaksX87Stack, host::kEmptiesX87Stack, "leaves values on the x87 register stack"},
      {BreaksMxcsr, host::kKeepsMxcsr, "changes MXCSR"},
      {MovesX87Top, host::kEmptiesX87Stack, "leaves values on the x87 register stack"},
      {HidesX87Value, host::kEmptiesX87Stack, "leaves values on the x87 register stack"},
      {WritesAbove, host::kKeepsCallerStack, "writes the caller's stack above its arguments"},
      {WritesFourWordsAbove, host::kKeepsCallerStack,
       "writes the caller's stack above its arguments"},
      {WritesOwnArgument, 0, ""},
      {BreaksAll,
       host::kKeepsEbx | host::kKeepsEsi | host::kKeepsEdi | host::kKeepsEbp |
           host::kRemovesArguments | host::kClearsDirection | host::kEmptiesX87Stack,
       "changes EBX, changes ESI, changes EDI, changes EBP, leaves the stack -4 bytes off: it is "
       "not stdcall, leaves the direction flag set, leaves values on the x87 register stack"},
  };
  const std::uint32_t arguments[] = {1, 2};
  const FloatingState before = State();
  ASSERT_EQ(before.tag_word, 0xFFFF);
  for (const auto& c : cases) {
    for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
      const host::ProbedCall call =
          host::CallProbed(reinterpret_cast<const void*>(c.function), arguments, 1, misalign);
      const FloatingState after = State();
      EXPECT_EQ(call.broken, c.broken) << c.words;
      EXPECT_EQ(host::BrokenRules(call), c.words);
      EXPECT_EQ(after.control_word, before.control_word) << c.words;
      EXPECT_EQ(after.mxcsr & ~0x3Fu, before.mxcsr & ~0x3Fu) << c.words;
      EXPECT_EQ(after.eflags & 0x400u, 0u) << c.words;
      EXPECT_EQ(after.tag_word, 0xFFFF) << c.words;
    }
  }
  // The registers' rules without the stack's.
  const host::ProbedCall all =
      host::CallProbed(reinterpret_cast<const void*>(BreaksAll), arguments, 2);
  EXPECT_EQ(host::BrokenRules(all, host::kRegisterRules),
            "changes EBX, changes ESI, changes EDI, changes EBP, leaves the direction flag set, "
            "leaves values on the x87 register stack");
}

// A frame that takes the caller's state once, on its first call, as the
// tool's call per row does, judges each later call as a new frame would:
// a broken rule after good calls, and good calls after a broken one.
TEST(CallProbe, FrameThatKeepsTheCallersStateJudgesEveryCall) {
  const struct {
    void (*function)();
    std::uint32_t broken;
  } cases[] = {
      {BreaksControlWord, host::kKeepsControlWord},
      {BreaksMxcsr, host::kKeepsMxcsr},
      {BreaksX87Stack, host::kEmptiesX87Stack},
      {MovesX87Top, host::kEmptiesX87Stack},
      {HidesX87Value, host::kEmptiesX87Stack},
      {BreaksEbx, host::kKeepsEbx},
      {WritesOwnArgument, 0},
  };
  const std::uint32_t argument = 1;
  const FloatingState before = State();
  for (const auto& c : cases) {
    host::ProbeFrame frame = {};
    frame.arguments = &argument;
    frame.count = 1;
    frame.state_taken = 1;
    const auto call = [&frame](const void* function) {
      frame.function = function;
      const std::uint64_t probed = host::ProbeCall(&frame);
      return host::ProbeBroken(probed) ? host::Judged(frame).broken : 0u;
    };
    const auto* const good = reinterpret_cast<const void*>(StdcallTwice);
    EXPECT_EQ(call(good), 0u);
    EXPECT_EQ(frame.state_taken, 2u);
    EXPECT_EQ(call(good), 0u);
    EXPECT_EQ(call(reinterpret_cast<const void*>(c.function)), c.broken) << c.broken;
    EXPECT_EQ(call(good), 0u) << c.broken;
    const FloatingState after = State();
    EXPECT_EQ(after.control_word, before.control_word) << c.broken;
    EXPECT_EQ(after.mxcsr & ~0x3Fu, before.mxcsr & ~0x3Fu) << c.broken;
    EXPECT_EQ(after.tag_word, 0xFFFF) << c.broken;
  }
}

// The callee finds ESP at the call where each alignment puts it: 16n -
// misalign, with any number of arguments.
TEST(CallProbe, CallsAtEachAlignment) {
  const std::uint32_t arguments[host::kMostProbedArguments] = {};
  for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
    const host::ProbedCall none = host::CallProbed(
        reinterpret_cast<const void*>(ReportsEspOfNoArguments), arguments, 0, misalign);
    EXPECT_EQ(none.broken, 0u) << host::BrokenRules(none);
    EXPECT_EQ((none.result + misalign) % 16, 0u)
        << "ESP " << none.result << ", misalign " << misalign;
    // One argument taken; the others are left, as a cdecl callee leaves them.
    for (std::uint32_t count = 1; count <= host::kMostProbedArguments; ++count) {
      const host::ProbedCall call =
          host::CallProbed(reinterpret_cast<const void*>(ReportsEsp), arguments, count, misalign);
      EXPECT_EQ((call.result + misalign) % 16, 0u)
          << "ESP " << call.result << ", misalign " << misalign << ", " << count << " arguments";
      EXPECT_EQ(call.imbalance, static_cast<std::int32_t>(4 * (count - 1)));
      EXPECT_EQ(call.broken, count == 1 ? 0u : host::kRemovesArguments);
    }
  }
}

// More arguments than the probe has room for end the tool before any call.
TEST(CallProbeDeathTest, RefusesMoreArgumentsThanItHasRoomFor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::uint32_t arguments[host::kMostProbedArguments + 1] = {};
  EXPECT_EXIT(host::CallProbed(reinterpret_cast<const void*>(ReportsEsp), arguments,
                               host::kMostProbedArguments + 1),
              testing::ExitedWithCode(host::kProbeRefusedStatus),
              "the call probe was given 9 arguments; it has room for 8");
}

// Threads that call through the probe at once each find their own
// results: the probe's frame is each thread's own.
TEST(CallProbe, ThreadsCallAtOnce) {
  constexpr int kThreads = 8;
  constexpr std::uint32_t kCalls = 20000;
  std::vector<std::uint32_t> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (std::uint32_t i = 0; i < kCalls; ++i) {
        const std::uint32_t argument[] = {i * kThreads + static_cast<std::uint32_t>(t)};
        const host::ProbedCall call =
            host::CallProbed(reinterpret_cast<const void*>(StdcallTwice), argument, 1, 4 * (i % 4));
        if (call.result != 2 * argument[0] || call.broken != 0) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0u) << "thread " << t;
}

// Turns a pointer into one 32-bit argument word, the form CallProbed takes; it relies on addresses
// fitting in 32 bits.
std::uint32_t Address(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Walks the export list of the .def and calls each function at four stack alignments, with as many
// argument words as its entry states. Each conversion has its own records, so their results can
// still be read after the loop.
TEST(StackBalance, EveryExportLeavesEspAsItWas) {
  static const char text[] = "2000/01/01 12:34:56.78";
  host::CallRecords date_call, string_call, number_call;
  host::LayOut(date_call, text, host::ResultKind::Date);
  host::LayOut(string_call, text, host::ResultKind::String);
  host::LayOut(number_call, text, host::ResultKind::Number);
  unsigned char error_block[8] = {};

  // The arguments each export is called with; how many it takes is the
  // .def's, so the export must remove as many bytes as its decoration says.
  const struct {
    const char* name;
    // Room for two words; a row that gives one leaves the other 0.
    std::uint32_t arguments[2];
  } arguments_of[] = {
      {"DTSToD", {Address(date_call.block)}},
      {"DTSToTS", {Address(string_call.block)}},
      {"DTSToS", {Address(number_call.block)}},
      {"UFErrorRecovery", {Address(error_block), 0x12345678}},
      {"UFStartJob", {7}},
      {"UFEndJob", {7}},
  };
  for (const auto& [name, argument_bytes] : kDefExports) {
    const std::uint32_t count = argument_bytes / 4;
    // Guards the two-word arrays above, which a larger count would read past.
    ASSERT_LE(count, 2u) << name;
    const std::uint32_t* arguments = nullptr;
    for (const auto& a : arguments_of) {
      if (std::strcmp(a.name, name) == 0) arguments = a.arguments;
    }
    // Holds in both directions: an export that takes arguments needs a row above, and one that
    // takes none must not have one. A new export with arguments therefore fails here until it gets
    // its row.
    ASSERT_EQ(arguments == nullptr, count == 0) << name << " takes " << argument_bytes << " bytes";
    const void* function = Library().Find(name);
    ASSERT_NE(function, nullptr) << name;
    // These are all the word-aligned positions within a 16-byte stretch of stack.
    for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
      const host::ProbedCall call = host::CallProbed(function, arguments, count, misalign);
      EXPECT_EQ(call.imbalance, 0) << name << " with ESP 16n-" << misalign;
      EXPECT_EQ(call.broken, 0u) << name << ": " << host::BrokenRules(call);
    }
  }
  // The calls did their work, under every alignment.
  EXPECT_EQ(host::ReadU32(date_call.block, DTSCONV_CALLBLOCK_RETURN_SLOT), 2451544u);
  EXPECT_STREQ(string_call.buffer, "12:34:56.78");
  double seconds;
  std::memcpy(&seconds, number_call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof seconds);
  // The value counts hundredths of a second, despite the variable's name: 12 * 360000 + 34 * 6000
  // + 56 * 100 + 78 = 4529678.
  EXPECT_EQ(seconds, 4529678.0);
}

}  // namespace
