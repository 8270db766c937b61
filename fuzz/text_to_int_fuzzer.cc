// TextToInt on arbitrary text: never undefined behaviour, and every number it
// writes back with IntToText reads as itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = tavik::TextToInt(text);
  if (tavik::TextToInt(tavik::IntToText(value)) != value) __builtin_trap();
  if (text.find_first_not_of(" +-$0123456789abcdefABCDEF") != std::string_view::npos &&
      value != 0) {
    __builtin_trap();  // a stray character makes the text no number
  }
  return 0;
}
