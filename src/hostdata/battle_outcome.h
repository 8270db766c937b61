// Battle results applied to the own character, record OwnNumber of
// PLAYER.DAT. Each operation opens the file, changes the record and writes it
// back; neither shows anything.
#pragma once

#include <cstdint>

#include "hostdata/host_session.h"

namespace tavik {

// Adds sum to experience and count to killCount, each held at its field's
// bounds. Does nothing when PLAYER.DAT cannot be opened. False when the
// record could be opened but not read or written.
bool AwardBattle(HostSession& session, std::int32_t sum, std::int32_t count);

// Takes a tenth of experience, rounded half away from zero, never leaving
// less than 1, and sets three fields to 0. Same failure rules as AwardBattle.
bool ApplyDeathPenalty(HostSession& session);

// The same changes on a record in memory.
void AwardBattleTo(PlayerRecord& record, std::int32_t sum, std::int32_t count);
void ApplyDeathPenaltyTo(PlayerRecord& record);

// The experience left after the penalty.
std::int32_t ExperienceAfterPenalty(std::int32_t experience);

}  // namespace tavik
