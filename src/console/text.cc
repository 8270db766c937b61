/*
 * Turns text into words, upper case and numbers, and numbers back into text. TextToInt has no way
 * to report a failure: malformed or too large input gives 0, just like a real zero. TextToInt16
 * builds on it and refuses only a number outside 16 bits, so it passes that 0 on as a valid
 * result.
 */
#include "console/text.h"

#include <charconv>
#include <limits>

#include "platform/ascii.h"

namespace tavik {

// The words are views into `line`, so the text behind it must outlive them.
std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    // A blank at the very end leaves nothing and stops the loop: "a " gives one word, while " a"
    // gives an empty word and "a".
    line.remove_prefix(blank + 1);
  }
  return words;
}

std::string UpperText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

std::string UpperFileName(std::string_view path) {
  const std::size_t name = path.rfind('/') + 1;  // 0 when there is no directory
  return std::string(path.substr(0, name)) + UpperText(path.substr(name));
}

std::string IntToText(std::int32_t value) {
  // The longest value, "-2147483648", has 11 characters, so to_chars cannot run out of room. It
  // writes no terminating zero; result.ptr marks the end.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

std::int32_t TextToInt(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const std::string_view digits = text.substr(i);
  if (digits.empty()) return 0;

  // Accumulate the magnitude in 64 bits; stop as soon as it leaves range.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t magnitude = 0;
  for (const char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return 0;
    }
    // Before this step magnitude is at most 0xFFFFFFFF, so times 16 plus 15 needs 36 bits and
    // cannot overflow.
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > limit) return 0;
  }
  // Hexadecimal digits are the 32 bits of a signed value; a minus sign in
  // front negates that value, wrapping as 32-bit arithmetic does.
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  // For "-2147483648" the bits are 0x80000000, and negating them gives the same bits, which are
  // INT32_MIN. Negating a signed value would overflow there.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::optional<std::int16_t> TextToInt16(std::string_view text) {
  // "$FFFF" arrives as 65535 and is refused, not read as -1.
  const std::int32_t number = TextToInt(text);
  if (number < std::numeric_limits<std::int16_t>::min() ||
      number > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(number);
}

}  // namespace tavik
