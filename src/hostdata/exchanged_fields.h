// The 25 record fields that participants exchange in a datafile's @STATS
// block, as one table. Reading a slot from @STATS lines, writing @STATS lines,
// copying a slot into a record and resetting a slot all walk this table, so
// each offset is written here and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hostdata/player_record.h"

namespace tavik {

// Record fields that Tavik changes by name besides carrying them.
inline constexpr std::size_t kDayStampOffset = 129;    // uint16, set to GameDay
inline constexpr std::size_t kExperienceOffset = 158;  // int32
inline constexpr std::size_t kKillCountOffset = 227;   // int16
// Set to 0 by the death penalty.
inline constexpr std::size_t kPenaltyInt32Offset = 109;
inline constexpr std::size_t kPenaltyInt16Offset = 156;
inline constexpr std::size_t kPenaltyInt8Offset = 155;

inline constexpr int kStatsLineCount = 15;

struct ExchangedField {
  int statsLine;  // 1..15
  int word;       // 1 or 2; a text field takes its whole line
  std::size_t offset;
  FieldType type;
  std::size_t width;  // characters of a text field
  std::int32_t placeholderNumber;
  std::string_view placeholderText;
};

inline constexpr std::size_t kExchangedFieldCount = 25;
// @STATS line 2 is upper-cased when it is imported.
inline constexpr int kUpperCasedStatsLine = 2;

inline constexpr std::array<ExchangedField, kExchangedFieldCount> kExchangedFields = {{
    {1, 1, 0, FieldType::kText, 20, 0, "X"},
    {2, 1, 21, FieldType::kText, 50, 0, "X"},
    {3, 1, 72, FieldType::kInt16, 0, 0, {}},
    {3, 2, 78, FieldType::kInt16, 0, 0, {}},
    {4, 1, 82, FieldType::kText, 20, 0, ""},
    {5, 1, 131, FieldType::kText, 20, 0, ""},
    {6, 1, 80, FieldType::kInt16, 0, 0, {}},
    {6, 2, 152, FieldType::kInt16, 0, 0, {}},
    {7, 1, kPenaltyInt32Offset, FieldType::kInt32, 0, 0, {}},
    {7, 2, 113, FieldType::kInt32, 0, 0, {}},
    {8, 1, 119, FieldType::kInt16, 0, 0, {}},
    {8, 2, 117, FieldType::kInt16, 0, 0, {}},
    {9, 1, 121, FieldType::kInt16, 0, 0, {}},
    {9, 2, 166, FieldType::kInt16, 0, 0, {}},
    {10, 1, 127, FieldType::kInt16, 0, 0, {}},
    {10, 2, 179, FieldType::kInt8, 0, 0, {}},
    {11, 1, 154, FieldType::kInt8, 0, 0, {}},
    {11, 2, kPenaltyInt8Offset, FieldType::kInt8, 0, 0, {}},
    {12, 1, kPenaltyInt16Offset, FieldType::kInt16, 0, 1, {}},
    {12, 2, kKillCountOffset, FieldType::kInt16, 0, 0, {}},
    {13, 1, kExperienceOffset, FieldType::kInt32, 0, 0, {}},
    {13, 2, 212, FieldType::kInt16, 0, 0, {}},
    {14, 1, 162, FieldType::kInt8, 0, 0, {}},
    {14, 2, 210, FieldType::kInt16, 0, 0, {}},
    {15, 1, 221, FieldType::kInt16, 0, -1, {}},
}};

}  // namespace tavik
