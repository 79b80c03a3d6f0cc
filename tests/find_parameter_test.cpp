// find_parameter_test.cpp -- walking the host's parameter list.
#include "interface/find_parameter.h"

#include <gtest/gtest.h>

#include "host/host_call.h"

namespace {

TEST(FindParameter, FollowsTheListByPosition) {
  unsigned char block[host::kCallBlockSize] = {};
  unsigned char first[host::kParamEntrySize] = {};
  unsigned char second[host::kParamEntrySize] = {};
  auto* call = reinterpret_cast<CallBlock*>(block);

  EXPECT_EQ(FindParameter(call, 1), nullptr);  // an empty list
  EXPECT_EQ(FirstParameterText(call), nullptr);

  host::WriteAddress(block, host::kFirstEntryOffset, first);
  host::WriteAddress(first, host::kNextEntryOffset, second);
  host::WriteAddress(second, host::kNextEntryOffset, nullptr);
  host::WriteAddress(first, host::kTextOffset, "first");
  EXPECT_EQ(static_cast<void*>(FindParameter(call, 1)), first);
  EXPECT_EQ(static_cast<void*>(FindParameter(call, 2)), second);
  EXPECT_EQ(FindParameter(call, 3), nullptr);
  EXPECT_EQ(FindParameter(call, 65535), nullptr);
  EXPECT_STREQ(FirstParameterText(call), "first");
  EXPECT_EQ(FirstParameterText(nullptr), nullptr);
}

}  // namespace
