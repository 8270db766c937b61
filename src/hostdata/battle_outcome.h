// Battle results applied to the own character's record. The import changes
// the record in memory and writes it under its journal.
#pragma once

#include <cstdint>

#include "hostdata/exchanged_fields.h"
#include "hostdata/player_record.h"

namespace tavik {

// Adds sum to experience and count to killCount, each held at its field's
// bounds.
void AwardBattleTo(PlayerRecord& record, std::int32_t sum, std::int32_t count);

// Takes a tenth of experience, rounded half away from zero, never leaving
// less than 1, and sets three fields to 0.
void ApplyDeathPenaltyTo(PlayerRecord& record);

// The experience left after the penalty.
std::int32_t ExperienceAfterPenalty(std::int32_t experience);

}  // namespace tavik
