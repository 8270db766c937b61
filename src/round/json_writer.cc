/*
 * Turns bytes into JSON string literals and builds an indented JSON text by appending to one
 * string. Keys and values get their commas and line breaks from NextElement, which looks at a
 * stack with one flag per open object or array. Key sets afterKey_ so that the next value stays on
 * its line; a key must therefore be followed by a value, and each Open by its Close.
 */
#include "round/json_writer.h"

namespace tavik {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

void AppendCodePoint(std::string& out, unsigned value) {
  out += "\\u00";
  out += kHexDigits[(value >> 4) & 0xF];
  out += kHexDigits[value & 0xF];
}

// The length of the valid UTF-8 sequence that starts at `at`, or 0: no
// overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 a second byte below A0 would give a value under U+0800, which fits in two bytes;
    // after ED one above 9F would give U+D800 or more, a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the later bytes are read: a text that ends in C3 has no second byte.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      if (const std::size_t length = Utf8Length(text, at); length != 0) {
        out.append(text.substr(at, length));
        at += length;
      } else {
        AppendCodePoint(out, c);
        // Only the one byte is used up, so a letter after a lone C3 is still judged by itself and
        // kept.
        ++at;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The console shows control bytes and DEL as '?': escaped, they
        // reach the script as they are.
        if (c < 0x20 || c == 0x7F) {
          AppendCodePoint(out, c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++at;
  }
  out += '"';
  return out;
}

void JsonWriter::NextElement() {
  // At the top level nothing is open, so the outermost value gets neither comma nor line break.
  if (empty_.empty()) return;
  if (!empty_.back()) text_ += ',';
  empty_.back() = false;
  text_ += '\n';
  text_.append(2 * empty_.size(), ' ');
}

void JsonWriter::Key(std::string_view key) {
  NextElement();
  text_ += JsonString(key);
  text_ += ": ";
  afterKey_ = true;
}

void JsonWriter::Value(std::string_view text) {
  if (!afterKey_) NextElement();
  afterKey_ = false;
  text_.append(text);
}

void JsonWriter::Open(char bracket) {
  Value(std::string_view(&bracket, 1));
  // Pushed after Value, so that the bracket itself counts as an element of the level around it.
  empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  // Needs an open level, as back() on an empty vector is undefined. The indentation is taken after
  // the pop, which lines the bracket up with the line that opened it.
  const bool wasEmpty = empty_.back();
  empty_.pop_back();
  if (!wasEmpty) {
    text_ += '\n';
    text_.append(2 * empty_.size(), ' ');
  }
  text_ += bracket;
}

}  // namespace tavik
