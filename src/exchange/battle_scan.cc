/*
 * Follows battle reports through delivered mail as a small state machine and applies what it found
 * to a player record. An attack line, a kill line and an award line must follow each other
 * directly, so the tally carries two flags that last for one line each, besides its running
 * totals. ApplyBattleOutcomeTo reads the totals once the mail has been scanned.
 */
#include "exchange/battle_scan.h"

#include "console/text.h"
#include "hostdata/battle_outcome.h"
#include "textfile/text_finder.h"

namespace tavik {
namespace {

constexpr std::string_view kAttackReport = "has attacked you!";
constexpr std::string_view kDeathReport = "`2has killed you!";
constexpr std::string_view kKillReport = "`2You have killed";
constexpr std::string_view kSelfDefence = "`2in self defense!";
constexpr std::string_view kAwardText = "`.  `2You receive";
constexpr std::string_view kAwardEnd = "`2 experience!";
// The award number is taken from this many characters into the line.
constexpr std::size_t kAwardNumberStart = 20;

bool Holds(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

}  // namespace

std::int32_t AwardNumber(std::string_view line) {
  // The min keeps substr from throwing on a line shorter than 20 characters, which then reads as
  // an empty number.
  std::string_view rest = line.substr(std::min(line.size(), kAwardNumberStart));
  rest = rest.substr(0, rest.find(kAwardEnd));
  return TextToInt(rest);
}

void ScanMailLine(BattleTally& tally, std::string_view line) {
  // Handled before the kill check below, which raises this flag for the next line; in the other
  // order the kill line would use up its own award.
  if (tally.awardPending) {
    if (Holds(line, kAwardText)) {
      // Added in 64 bits, so the sum cannot overflow before it is held to the 32-bit range.
      tally.experienceSum =
          HeldInRange(std::int64_t{tally.experienceSum} + AwardNumber(line), FieldType::kInt32);
      tally.awardCount = HeldInRange(std::int64_t{tally.awardCount} + 1, FieldType::kInt32);
    }
    tally.awardPending = false;
  }
  if (tally.attackSeen) {
    if (Holds(line, kDeathReport)) tally.deathSeen = true;
    if (Holds(line, kKillReport) && Holds(line, kSelfDefence)) tally.awardPending = true;
    tally.attackSeen = false;
  }
  // Comes after the flag is cleared, so an attack line right after another one arms the next line
  // again.
  if (Holds(line, kAttackReport)) tally.attackSeen = true;
}

void ScanMailLines(BattleTally& tally, std::string_view lines) {
  while (!lines.empty()) {
    // With a flag raised the next line must be scanned whatever it says, if only to lower the
    // flag.
    if (!tally.attackSeen && !tally.awardPending) {
      // Only a line with an attack report can start anything.
      const std::size_t attack = FindText(lines, kAttackReport);
      if (attack == std::string_view::npos) return;
      // Lines hold no CR, so the line end before it is the CR LF before it.
      const std::size_t lineEnd = lines.rfind("\r\n", attack);
      lines.remove_prefix(lineEnd == std::string_view::npos ? 0 : lineEnd + 2);
    }
    const std::size_t end = lines.find('\r');
    ScanMailLine(tally, lines.substr(0, end));
    // Steps over the CR LF, which every line passed in must have, the last one included.
    lines.remove_prefix(end + 2);
  }
}

bool ApplyBattleOutcomeTo(PlayerRecord& record, const BattleTally& tally) {
  // The count alone is enough: an award of 0 or -30 is still applied.
  const bool award = tally.awardCount > 0 || tally.experienceSum > 0;
  if (award) AwardBattleTo(record, tally.experienceSum, tally.awardCount);
  if (tally.deathSeen) ApplyDeathPenaltyTo(record);
  return award || tally.deathSeen;
}

}  // namespace tavik
