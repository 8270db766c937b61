/*
 * Pins down the byte layout of number and text fields and the clamping of values to a field's
 * range, by comparing single raw bytes with what the accessors return.
 */
#include "hostdata/player_record.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(PlayerRecord, NumbersAreLittleEndianAndSigned) {
  PlayerRecord record;
  record.SetNumber(158, FieldType::kInt32, -2);
  EXPECT_EQ(record.bytes[158], 0xFE);
  EXPECT_EQ(record.bytes[161], 0xFF);
  EXPECT_EQ(record.GetNumber(158, FieldType::kInt32), -2);
  record.SetNumber(227, FieldType::kInt16, 0x1234);
  EXPECT_EQ(record.bytes[227], 0x34);
  EXPECT_EQ(record.bytes[228], 0x12);
  // Setting the raw bytes directly tests the sign handling of GetNumber apart from SetNumber.
  record.bytes[154] = 200;
  EXPECT_EQ(record.GetNumber(154, FieldType::kInt8), -56);
  record.bytes[129] = 0xFF;
  record.bytes[130] = 0xFF;
  EXPECT_EQ(record.GetNumber(129, FieldType::kUint16), 65535);
}

TEST(PlayerRecord, TextWriteChangesOnlyTheLengthByteAndTheText) {
  PlayerRecord record;
  record.SetText(0, 20, "Longername");
  record.SetText(0, 20, "X");
  EXPECT_EQ(record.bytes[0], 1);
  EXPECT_EQ(record.bytes[1], 'X');
  EXPECT_EQ(record.bytes[2], 'o') << "the old bytes after the text stay";
  EXPECT_EQ(record.GetText(0, 20), "X");
  // Sixty characters are cut to 50, which fill bytes 22 to 71 after the length byte at 21; byte 72
  // is the first one beyond the field.
  record.SetText(21, 50, std::string(60, 'q'));
  EXPECT_EQ(record.bytes[21], 50) << "a long text is cut to the field";
  EXPECT_EQ(record.bytes[72], 0) << "and never spills into the next field";
}

TEST(HeldInRange, HoldsValuesAtTheNearestBound) {
  EXPECT_EQ(HeldInRange(40000, FieldType::kInt16), 32767);
  EXPECT_EQ(HeldInRange(-40000, FieldType::kInt16), -32768);
  // The sum is made in 64 bits, since it would overflow an int32 before the call.
  EXPECT_EQ(HeldInRange(std::int64_t{INT32_MAX} + 5, FieldType::kInt32), INT32_MAX);
  EXPECT_EQ(HeldInRange(12, FieldType::kInt8), 12);
}

}  // namespace
}  // namespace tavik
