/*
 * Checks JsonString against a table of byte strings, and JsonWriter against one whole expected
 * text with its commas, line breaks and blanks.
 */
#include "round/json_writer.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(JsonString, EscapesWhatJsonMustAndKeepsValidUtf8) {
  const struct {
    // A view can hold a NUL: that case gives its length of 7, since a plain literal would end
    // after the three bytes before it.
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"Aldric", R"("Aldric")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\r\nb\tc", R"("a\r\nb\tc")"},
      {"\x1b[2J\x7f", R"("\u001b[2J\u007f")"},
      {std::string_view("nul\0end", 7), R"("nul\u0000end")"},
      {"J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x97\xa1",
       "\"J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x97\xa1\""},
      // Bytes that are no UTF-8 (a code page's letters, a cut sequence, an
      // overlong form, a surrogate) become the code point of their value.
      {"\x84\x94", R"("\u0084\u0094")"},
      {"end\xc3", R"("end\u00c3")"},
      {"\xc0\xaf", R"("\u00c0\u00af")"},
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonWriter, NestsObjectsAndArraysWithIndentation) {
  JsonWriter json;
  json.BeginObject();
  json.Key("number");
  json.Number(-3);
  json.Key("list");
  json.BeginArray();
  json.Bool(true);
  json.Null();
  // An object with nothing in it must close on the same line, with nothing between its brackets.
  json.BeginObject();
  json.EndObject();
  json.EndArray();
  // A key after a closed array: closing it must leave the object's own flag alone, or the comma
  // before this key would be missing.
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("name");
  json.String("x");
  json.EndObject();
  EXPECT_EQ(json.Text(),
            "{\n"
            "  \"number\": -3,\n"
            "  \"list\": [\n"
            "    true,\n"
            "    null,\n"
            "    {}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"name\": \"x\"\n"
            "}");
}

}  // namespace
}  // namespace tavik
