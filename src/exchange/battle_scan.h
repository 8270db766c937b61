// The scan of delivered mail for the host game's battle reports, and the
// outcome applied to the own character once the whole datafile is read.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostdata/player_record.h"

namespace tavik {

struct BattleTally {
  std::int32_t experienceSum = 0;
  std::int32_t awardCount = 0;
  bool attackSeen = false;    // the previous mail line reported an attack
  bool awardPending = false;  // the previous mail line reported a kill in self-defence
  bool deathSeen = false;
};

// Scans one mail line of the own block, in this order: a pending award takes
// the line's award number; a line after an attack report records a death or
// arms the award for the next line; an attack report arms the next line.
void ScanMailLine(BattleTally& tally, std::string_view line);

// ScanMailLine for each line of `lines`, whose lines all end in CR LF. Lines
// that can change nothing (no flag raised, no attack report) are passed over
// in one search.
void ScanMailLines(BattleTally& tally, std::string_view lines);

// The experience an award line names, from its 21st character on.
std::int32_t AwardNumber(std::string_view line);

// The award when anything was awarded, then the death penalty once when a
// death was reported, on the own record; false when the tally changes nothing.
bool ApplyBattleOutcomeTo(PlayerRecord& record, const BattleTally& tally);

}  // namespace tavik
