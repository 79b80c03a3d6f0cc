// find_parameter_test.cpp -- walking the host's parameter list.
#include "find_parameter.h"

#include <gtest/gtest.h>

#include "dtsconv.h"
#include "host_call.h"

namespace {

using namespace dtsconv;

TEST(FindParameter, FollowsTheListByPosition) {
  unsigned char block[DTSCONV_CALLBLOCK_MIN_SIZE] = {};
  unsigned char first[DTSCONV_PARAMENTRY_MIN_SIZE] = {};
  unsigned char second[DTSCONV_PARAMENTRY_MIN_SIZE] = {};
  // `call` points at `block` itself, so addresses written into the block later are seen through
  // it.
  auto* call = host::AsCallBlock(block);

  // The zeroed block holds a null first-parameter address, so even position 1 finds nothing.
  EXPECT_EQ(FindParameter(call, 1), nullptr);  // an empty list
  EXPECT_EQ(FirstParameterText(call), nullptr);

  // Links block to first to second to null; positions count from 1, so 2 takes one next link.
  host::WriteAddress(block, DTSCONV_CALLBLOCK_FIRST_PARAMETER, first);
  host::WriteAddress(first, DTSCONV_PARAMENTRY_NEXT, second);
  host::WriteAddress(second, DTSCONV_PARAMENTRY_NEXT, nullptr);
  host::WriteAddress(first, DTSCONV_PARAMENTRY_TEXT, "first");
  EXPECT_EQ(static_cast<void*>(FindParameter(call, 1)), first);
  EXPECT_EQ(static_cast<void*>(FindParameter(call, 2)), second);
  EXPECT_EQ(FindParameter(call, 3), nullptr);
  // A position far beyond the two entries must also end at the null link.
  EXPECT_EQ(FindParameter(call, 65535), nullptr);
  EXPECT_STREQ(FirstParameterText(call), "first");
  EXPECT_EQ(FirstParameterText(nullptr), nullptr);
}

}  // namespace
