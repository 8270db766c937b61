#include "console/screen_rhythm.h"

#include <span>
#include <vector>

#include "console/colour_writer.h"
#include "console/keys.h"

namespace tavik {
namespace {

// "Error" to end the progress line, an empty line, the messages, a key wait.
void FailProgressWith(Console& console, std::span<const std::string_view> messages) {
  console.Write("Error");
  console.LineEnd();
  const ErrorLines error(console);
  console.LineEnd();
  for (const std::string_view message : messages) WriteColourLine(console, message);
  WaitForKey(console);
}

}  // namespace

void ShowProgress(Console& console, std::string_view text) {
  WriteColour(console, text);
  console.Flush();
}

void EndProgress(Console& console) {
  console.Write("Done");
  console.LineEnd();
}

void ShowMessage(Console& console, std::string_view message) {
  const ErrorLines error(console);
  console.LineEnd();
  console.LineEnd();
  WriteColourLine(console, message);
  WaitForKey(console);
}

void FailProgress(Console& console, std::string_view message) {
  FailProgressWith(console, {&message, 1});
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

void ShowFailures(Console& console, const std::vector<Status>& failures) {
  std::vector<std::string> texts;
  texts.reserve(failures.size());
  for (const Status& failure : failures) texts.push_back(FailureText(failure));
  const std::vector<std::string_view> messages(texts.begin(), texts.end());
  FailProgressWith(console, messages);
}

void ReportFailureOnOwnLine(Console& console, const Status& failure) {
  ReportOnOwnLine(console, FailureText(failure));
}

}  // namespace tavik
