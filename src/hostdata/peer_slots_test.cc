/*
 * Checks the order of the exchanged-field table and the exact bytes that copying a slot leaves in
 * a record. Both copy tests start from a slot reset to its placeholders. The first fills the
 * record with a marker byte and keeps a copy, so that a write outside the expected offsets shows
 * up as a difference.
 */
#include "hostdata/peer_slots.h"

#include <gtest/gtest.h>

#include <set>

namespace tavik {
namespace {

TEST(ExchangedFields, TableCoversEachOffsetOnceInStatsOrder) {
  std::set<std::size_t> offsets;
  int previousLine = 0;
  int previousWord = 0;
  for (const ExchangedField& field : kExchangedFields) {
    EXPECT_TRUE(offsets.insert(field.offset).second) << field.offset;
    const bool ordered = field.statsLine > previousLine ||
                         (field.statsLine == previousLine && field.word == previousWord + 1);
    EXPECT_TRUE(ordered) << "line " << field.statsLine;
    previousLine = field.statsLine;
    previousWord = field.word;
  }
  EXPECT_EQ(previousLine, kStatsLineCount);
}

TEST(CopySlotToRecord, PlaceholdersLandAtTheirOffsetsAndNothingElseChanges) {
  PeerSlot slot;
  ResetSlot(slot);
  PlayerRecord record;
  // 0x55 differs from each byte the copy should write (0, 1, 77, 0xFF and 'X'), so a skipped field
  // cannot pass for a written one.
  record.bytes.fill(0x55);
  const PlayerRecord before = record;
  CopySlotToRecord(slot, 77, record);

  const struct {
    std::size_t offset;
    FieldType type;
    std::int32_t value;
  } kNumbers[] = {
      {72, FieldType::kInt16, 0},    {78, FieldType::kInt16, 0},  {80, FieldType::kInt16, 0},
      {109, FieldType::kInt32, 0},   {113, FieldType::kInt32, 0}, {117, FieldType::kInt16, 0},
      {119, FieldType::kInt16, 0},   {121, FieldType::kInt16, 0}, {127, FieldType::kInt16, 0},
      {129, FieldType::kUint16, 77}, {152, FieldType::kInt16, 0}, {154, FieldType::kInt8, 0},
      {155, FieldType::kInt8, 0},    {156, FieldType::kInt16, 1}, {158, FieldType::kInt32, 0},
      {162, FieldType::kInt8, 0},    {166, FieldType::kInt16, 0}, {179, FieldType::kInt8, 0},
      {210, FieldType::kInt16, 0},   {212, FieldType::kInt16, 0}, {221, FieldType::kInt16, -1},
      {227, FieldType::kInt16, 0},
  };
  std::set<std::size_t> written;
  for (const auto& n : kNumbers) {
    EXPECT_EQ(record.GetNumber(n.offset, n.type), n.value) << n.offset;
    const std::size_t size = n.type == FieldType::kInt32 ? 4 : n.type == FieldType::kInt8 ? 1 : 2;
    for (std::size_t i = 0; i < size; ++i) written.insert(n.offset + i);
  }
  EXPECT_EQ(record.GetText(0, 20), "X");
  EXPECT_EQ(record.GetText(21, 50), "X");
  EXPECT_EQ(record.GetText(82, 20), "");
  EXPECT_EQ(record.GetText(131, 20), "");
  // A text field adds its length byte, and one character where the text is "X"; the rest of its
  // width must still hold the marker.
  for (std::size_t offset : {0, 1, 21, 22, 82, 131}) written.insert(offset);
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    if (!written.count(i)) {
      EXPECT_EQ(record.bytes[i], before.bytes[i]) << "byte " << i;
    }
  }
}

TEST(CopySlotToRecord, NegativeGameDayIsStampedAsZero) {
  PeerSlot slot;
  ResetSlot(slot);
  PlayerRecord record;
  // Without the hold at 0, the low 16 bits of -5 would read back as 65531.
  CopySlotToRecord(slot, -5, record);
  EXPECT_EQ(record.GetNumber(129, FieldType::kUint16), 0);
}

}  // namespace
}  // namespace tavik
