// The rules every program that plays the host shares: which handle names which slot, what each
// service call is, and the words for each kind of misuse.
#include <gtest/gtest.h>

#include "tools/hostkit/misuse_text.hpp"
#include "tools/hostkit/service_rules.hpp"

namespace vektest {
namespace {

using namespace hostkit;

// From the expected handles, slot 0 is 0x48000010 and each slot adds 0x10 (slot 3 is 0x48000010 +
// 3 * 0x10 = 0x48000040). SlotOfHandle takes the slot count and returns -1 for anything but an
// exact handle below it.
TEST(ServiceRules, HandlesNameTheirSlotAndNothingBesideIt) {
  EXPECT_EQ(HandleOfSlot(0), 0x48000010u);
  EXPECT_EQ(HandleOfSlot(3), 0x48000040u);
  EXPECT_EQ(SlotOfHandle(HandleOfSlot(3), 4), 3);
  EXPECT_EQ(SlotOfHandle(HandleOfSlot(4), 4), -1) << "past the last slot";
  // 0x48000031 lies between handles and must map to no slot, rather than to slot 2 or slot 3.
  EXPECT_EQ(SlotOfHandle(HandleOfSlot(2) + 1, 4), -1) << "off by one is unknown, not a neighbour";
  EXPECT_EQ(SlotOfHandle(0, 4), -1);
  EXPECT_EQ(SlotOfHandle(kFirstHandle - kHandleSpacing, 4), -1) << "below the first handle";
}

TEST(ServiceRules, EachCallIsAllowedOrOneKindOfMisuse) {
  EXPECT_EQ(GetValueRule(kInputSlot), kNoMisuse);
  EXPECT_EQ(GetValueRule(kOutputSlot), kGetValueOfOutput);
  EXPECT_EQ(GetValueRule(kArraySlot), kGetValueOfOutput);
  EXPECT_EQ(GetValueRule(kUnknownSlot), kUnknownHandle);
  EXPECT_EQ(SetValueRule(kOutputSlot), kNoMisuse);
  EXPECT_EQ(SetValueRule(kInputSlot), kSetValueOfInput);
  EXPECT_EQ(SetValueRule(kArraySlot), kSetValueOfArray);
  // Lengths from 0 through kMaxArrayLength inclusive are allowed; one more is beyond the limit,
  // and a negative length is its own kind.
  EXPECT_EQ(SetArrayLengthRule(kArraySlot, 0), kNoMisuse);
  EXPECT_EQ(SetArrayLengthRule(kArraySlot, kMaxArrayLength), kNoMisuse);
  EXPECT_EQ(SetArrayLengthRule(kArraySlot, kMaxArrayLength + 1), kArrayLengthBeyondLimit);
  EXPECT_EQ(SetArrayLengthRule(kArraySlot, -1), kNegativeArrayLength);
  EXPECT_EQ(SetArrayLengthRule(kOutputSlot, 4), kArrayServiceOnScalar);
  // The arguments after the slot are the index and the current length: valid indices run from 0 to
  // length - 1.
  EXPECT_EQ(SetArrayElementRule(kArraySlot, 15, 16), kNoMisuse);
  EXPECT_EQ(SetArrayElementRule(kArraySlot, 16, 16), kArrayIndexOutOfRange);
  EXPECT_EQ(SetArrayElementRule(kArraySlot, -1, 16), kArrayIndexOutOfRange);
  // Index 0 of length 0 would be out of range, so the scalar check must come first; an unknown
  // slot likewise wins over the index.
  EXPECT_EQ(SetArrayElementRule(kInputSlot, 0, 0), kArrayServiceOnScalar);
  EXPECT_EQ(SetArrayElementRule(kUnknownSlot, 0, 0), kUnknownHandle);
}

TEST(ServiceRules, MisuseReadsTheSameFromEveryHost) {
  const std::string name = "\"Float Out\"";
  // The expected texts show the record's third field as the handle, printed in hex, the fourth as
  // the index or requested length, and the fifth as the array length; the last argument names
  // where the call happened.
  EXPECT_EQ(MisuseText({kUnknownHandle, kGetValue, 0x48000011u, 0, 0}, "", "Process"),
            "GetValue with unknown handle 0x48000011 in Process");
  EXPECT_EQ(MisuseText({kArrayIndexOutOfRange, kSetArrayElement, 0, 16, 16}, name),
            "SetArrayElement(16) on \"Float Out\" of length 16");
  EXPECT_EQ(MisuseText({kArrayLengthBeyondLimit, kSetArrayLength, 0, 70000, 0}, name),
            "SetArrayLength(70000) on \"Float Out\" beyond the host's limit");
  EXPECT_EQ(MisuseText({kArrayServiceOnScalar, kSetArrayLength, 0, 3, 0}, "\"Output\""),
            "SetArrayLength on non-array \"Output\"");
  EXPECT_EQ(MisuseText({kServiceNotForModules, kUnusedEntry, 0, 12, 0}, ""),
            "call to host service entry at offset 12, which modules must not use");
  for (uint32_t k = kUnknownHandle; k < kMisuseCount; ++k) {
    EXPECT_FALSE(MisuseText({static_cast<Misuse>(k), kSetValue, 0, 0, 0}, name).empty()) << k;
  }
  // A kind past kMisuseCount yields "no misuse" instead of reading beyond the text table.
  EXPECT_EQ(MisuseText({static_cast<Misuse>(kMisuseCount + 5), kSetValue, 0, 0, 0}, name), "no misuse")
      << "a kind no host wrote reads as none, never past the table";
}

}  // namespace
}  // namespace vektest
