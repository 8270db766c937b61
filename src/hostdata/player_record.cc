/*
 * Moves numbers and text between a record's raw bytes and C++ values, with each field's type
 * deciding its byte count and range. Offsets and widths are not checked against the record size
 * here, so callers must pass a field that lies inside the record.
 */
#include "hostdata/player_record.h"

#include <algorithm>

namespace tavik {
namespace {

std::size_t ByteCount(FieldType type) {
  switch (type) {
    case FieldType::kInt8:
      return 1;
    case FieldType::kInt16:
    case FieldType::kUint16:
      return 2;
    case FieldType::kInt32:
      return 4;
    case FieldType::kText:
      break;
  }
  // With a count of 0, a text field reads as the number 0 and a number written to it changes
  // nothing.
  return 0;
}

}  // namespace

FieldRange RangeOf(FieldType type) {
  switch (type) {
    case FieldType::kInt8:
      return {-128, 127};
    case FieldType::kInt16:
      return {-32768, 32767};
    case FieldType::kUint16:
      return {0, 65535};
    case FieldType::kInt32:
    case FieldType::kText:
      break;
  }
  return {INT32_MIN, INT32_MAX};
}

std::int32_t HeldInRange(std::int64_t value, FieldType type) {
  const FieldRange range = RangeOf(type);
  // The clamp runs in 64 bits, before the narrowing, so 40000 for a kInt16 becomes 32767 instead
  // of wrapping.
  return static_cast<std::int32_t>(std::clamp(value, range.low, range.high));
}

std::int32_t PlayerRecord::GetNumber(std::size_t offset, FieldType type) const {
  std::uint32_t bits = 0;
  const std::size_t count = ByteCount(type);
  for (std::size_t i = 0; i < count; ++i) bits |= std::uint32_t{bytes[offset + i]} << (8 * i);
  // The cast to the field's own width brings the sign back: byte 200 is -56 as kInt8.
  switch (type) {
    case FieldType::kInt8:
      return static_cast<std::int8_t>(bits);
    case FieldType::kInt16:
      return static_cast<std::int16_t>(bits);
    case FieldType::kUint16:
      return static_cast<std::uint16_t>(bits);
    case FieldType::kInt32:
    case FieldType::kText:
      break;
  }
  return static_cast<std::int32_t>(bits);
}

void PlayerRecord::SetNumber(std::size_t offset, FieldType type, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::size_t count = ByteCount(type);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
  }
}

std::string PlayerRecord::GetText(std::size_t offset, std::size_t width) const {
  // A length byte larger than the field is cut to its width, so the read stays out of the next
  // field.
  const std::size_t length = std::min<std::size_t>(bytes[offset], width);
  return std::string(reinterpret_cast<const char*>(bytes.data() + offset + 1), length);
}

void PlayerRecord::SetText(std::size_t offset, std::size_t width, std::string_view text) {
  const std::size_t length = std::min(text.size(), width);
  bytes[offset] = static_cast<unsigned char>(length);
  std::copy_n(text.begin(), length, bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

}  // namespace tavik
