#include "console/screen_rhythm.h"

#include "console/colour_writer.h"
#include "console/keys.h"

namespace tavik {

void ShowProgress(Console& console, std::string_view text) {
  WriteColour(console, text);
  console.Flush();
}

void ShowMessage(Console& console, std::string_view message) {
  const ErrorLines error(console);
  console.LineEnd();
  console.LineEnd();
  WriteColourLine(console, message);
  WaitForKey(console);
}

void FailProgress(Console& console, std::string_view message) {
  console.Write("Error");
  console.LineEnd();
  const ErrorLines error(console);
  console.LineEnd();
  WriteColourLine(console, message);
  WaitForKey(console);
}

void ReportOnOwnLine(Console& console, std::string_view message) {
  if (!console.AtLineStart()) console.LineEnd();
  const ErrorLines error(console);
  WriteColourLine(console, message);
}

std::string FailureText(const Status& failure) {
  return "`@Error " + std::string(failure.Verb()) + " " + failure.File() + "!";
}

void ShowFailure(Console& console, const Status& failure) {
  FailProgress(console, FailureText(failure));
}

void ReportFailureOnOwnLine(Console& console, const Status& failure) {
  ReportOnOwnLine(console, FailureText(failure));
}

}  // namespace tavik
