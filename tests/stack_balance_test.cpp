// stack_balance_test.cpp -- every export removes its own arguments from the stack.
#include "stack_balance.h"

#include <cstring>

#include "def_argument_bytes.h"
#include "library.h"

namespace {

extern "C" __attribute__((cdecl, noinline)) std::uint32_t CdeclTwice(std::uint32_t value) {
  return 2 * value;
}
extern "C" __attribute__((stdcall, noinline)) std::uint32_t StdcallTwice(std::uint32_t value) {
  return 2 * value;
}

// The measurement itself must tell the two conventions apart.
TEST(StackBalance, MeasurementTellsCdeclFromStdcall) {
  const std::uint32_t argument[] = {21};
  const host::MeasuredCall cdecl_call =
      host::CallMeasuringStack(reinterpret_cast<const void*>(CdeclTwice), argument, 1);
  const host::MeasuredCall stdcall_call =
      host::CallMeasuringStack(reinterpret_cast<const void*>(StdcallTwice), argument, 1);
  EXPECT_EQ(cdecl_call.result, 42u);
  EXPECT_EQ(cdecl_call.imbalance, 4) << "cdecl leaves its argument on the stack";
  EXPECT_EQ(stdcall_call.result, 42u);
  EXPECT_EQ(stdcall_call.imbalance, 0);
}

std::uint32_t Address(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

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
    ASSERT_LE(count, 2u) << name;
    const std::uint32_t* arguments = nullptr;
    for (const auto& a : arguments_of) {
      if (std::strcmp(a.name, name) == 0) arguments = a.arguments;
    }
    ASSERT_EQ(arguments == nullptr, count == 0) << name << " takes " << argument_bytes << " bytes";
    const void* function = Library().Find(name);
    ASSERT_NE(function, nullptr) << name;
    for (std::uint32_t misalign : {0u, 4u, 8u, 12u}) {
      const host::MeasuredCall call =
          host::CallMeasuringStack(function, arguments, count, misalign);
      EXPECT_EQ(call.imbalance, 0) << name << " with ESP 16n-" << misalign;
    }
  }
  // The calls did their work, under every alignment.
  EXPECT_EQ(host::ReadU32(date_call.block, DTSCONV_CALLBLOCK_RETURN_SLOT), 2451544u);
  EXPECT_STREQ(string_call.buffer, "12:34:56.78");
  double seconds;
  std::memcpy(&seconds, number_call.block + DTSCONV_CALLBLOCK_RETURN_SLOT, sizeof seconds);
  EXPECT_EQ(seconds, 4529678.0);
}

}  // namespace
