/*
 * Changes a record held in memory without touching the disk, working in 64 bits so that a total is
 * clamped to its field rather than wrapped.
 */
#include "hostdata/battle_outcome.h"

namespace tavik {
std::int32_t ExperienceAfterPenalty(std::int32_t experience) {
  if (experience <= 0) return 1;
  // Adding 5 before dividing rounds halves up: 15 gives 20 / 10 = 2 and leaves 13, while 4 gives 0
  // and loses nothing.
  const std::int64_t penalty = (std::int64_t{experience} + 5) / 10;
  const std::int64_t after = experience - penalty;
  return after < 1 ? 1 : static_cast<std::int32_t>(after);
}

void AwardBattleTo(PlayerRecord& record, std::int32_t sum, std::int32_t count) {
  const std::int64_t experience = record.GetNumber(kExperienceOffset, FieldType::kInt32);
  record.SetNumber(kExperienceOffset, FieldType::kInt32,
                   HeldInRange(experience + sum, FieldType::kInt32));
  // The kill count is a 16-bit field, so it stops at 32767 even when count alone is larger.
  const std::int64_t kills = record.GetNumber(kKillCountOffset, FieldType::kInt16);
  record.SetNumber(kKillCountOffset, FieldType::kInt16,
                   HeldInRange(kills + count, FieldType::kInt16));
}

void ApplyDeathPenaltyTo(PlayerRecord& record) {
  record.SetNumber(kExperienceOffset, FieldType::kInt32,
                   ExperienceAfterPenalty(record.GetNumber(kExperienceOffset, FieldType::kInt32)));
  record.SetNumber(kPenaltyInt32Offset, FieldType::kInt32, 0);
  record.SetNumber(kPenaltyInt16Offset, FieldType::kInt16, 0);
  record.SetNumber(kPenaltyInt8Offset, FieldType::kInt8, 0);
}

}  // namespace tavik
