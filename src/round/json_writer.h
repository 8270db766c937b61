// A small writer of plain JSON for what Tavik shows to scripts: objects,
// arrays, strings, whole numbers, true, false and null, indented two blanks a
// level. Texts are bytes from files and names: valid UTF-8 passes as it is,
// every other byte of 128 or more is written as the code point of its value,
// so the output is JSON whatever the files hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value in an object.
  void Key(std::string_view key);

  void String(std::string_view text) { Value(JsonString(text)); }
  void Number(std::int64_t number) { Value(std::to_string(number)); }
  void Bool(bool value) { Value(value ? "true" : "false"); }
  void Null() { Value("null"); }

  // The text written so far; whole once every object and array is closed.
  const std::string& Text() const { return text_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void Value(std::string_view text);
  // A new line at the current depth before an array's element or a key.
  void NextElement();

  std::string text_;
  std::vector<bool> empty_;  // per open object or array: nothing in it yet
  bool afterKey_ = false;
};

}  // namespace tavik
