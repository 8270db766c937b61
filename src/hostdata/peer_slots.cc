#include "hostdata/peer_slots.h"

#include <algorithm>

namespace tavik {

void ResetSlot(PeerSlot& slot) {
  for (std::size_t i = 0; i < kExchangedFieldCount; ++i) {
    slot.fields[i] = {kExchangedFields[i].placeholderNumber,
                      std::string(kExchangedFields[i].placeholderText)};
  }
}

void CopySlotToRecord(const PeerSlot& slot, std::int16_t gameDay, PlayerRecord& record) {
  for (std::size_t i = 0; i < kExchangedFieldCount; ++i) {
    const ExchangedField& field = kExchangedFields[i];
    if (field.type == FieldType::kText) {
      record.SetText(field.offset, field.width, slot.fields[i].text);
    } else {
      record.SetNumber(field.offset, field.type, slot.fields[i].number);
    }
  }
  // The day stamp is unsigned; a negative game day would wrap to a far future.
  record.SetNumber(kDayStampOffset, FieldType::kUint16, std::max<std::int16_t>(gameDay, 0));
}

}  // namespace tavik
