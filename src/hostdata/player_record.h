// One 236-byte record of the host game's PLAYER.DAT. Fields are read and
// written by offset in little-endian order with shifts, whatever the host's
// byte order; bytes Tavik does not use pass through untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

inline constexpr std::size_t kRecordSize = 236;

enum class FieldType : std::uint8_t { kText, kInt8, kInt16, kUint16, kInt32 };

struct FieldRange {
  std::int64_t low;
  std::int64_t high;
};

// The values a number field of the type can hold.
FieldRange RangeOf(FieldType type);

// Holds `value` at the nearest bound of the type's range.
std::int32_t HeldInRange(std::int64_t value, FieldType type);

struct PlayerRecord {
  std::array<unsigned char, kRecordSize> bytes{};

  std::int32_t GetNumber(std::size_t offset, FieldType type) const;
  // Stores the low bits of value that the field holds.
  void SetNumber(std::size_t offset, FieldType type, std::int32_t value);
  // A text[width] field: a length byte, then `width` character bytes.
  std::string GetText(std::size_t offset, std::size_t width) const;
  // Writes the length byte and the text's characters only; the field's other
  // bytes keep what they held.
  void SetText(std::size_t offset, std::size_t width, std::string_view text);

  bool operator==(const PlayerRecord&) const = default;
};

}  // namespace tavik
