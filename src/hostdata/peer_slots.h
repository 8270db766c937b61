// What Tavik knows of each player's exchanged values during one run: ten
// slots, placeholders until an import of that player's datafile fills one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hostdata/exchanged_fields.h"
#include "hostdata/player_record.h"

namespace tavik {

inline constexpr int kPlayerCount = 10;

// One exchanged value: a text field uses `text`, a number field `number`.
struct FieldValue {
  std::int32_t number = 0;
  std::string text;
  bool operator==(const FieldValue&) const = default;
};

// A player's exchanged values, indexed like kExchangedFields.
struct PeerSlot {
  std::array<FieldValue, kExchangedFieldCount> fields;
  bool operator==(const PeerSlot&) const = default;
};

using PeerSlots = std::array<PeerSlot, kPlayerCount>;

// Puts every field of the slot to its placeholder value.
void ResetSlot(PeerSlot& slot);

// Copies the slot's values into the record's exchanged fields and sets its
// day stamp to gameDay (0 when negative). A text field gets its length byte
// and the text's bytes; the bytes after the text keep what they held. No
// other byte of the record changes.
void CopySlotToRecord(const PeerSlot& slot, std::int16_t gameDay, PlayerRecord& record);

}  // namespace tavik
