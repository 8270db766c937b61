/*
 * Builds the reporting shapes from three templates that fix the order of line ends, error marking
 * and key wait, while the caller passes in what writes the message. Plain messages and failed
 * Status values thus share one rhythm and differ only in that step, where a Status also sends its
 * path and reason through WriteForLog. In the shapes that wait for a key, the marking lasts until
 * the wait is over.
 */
#include "console/screen_rhythm.h"

#include <vector>

#include "console/colour_writer.h"
#include "console/keys.h"

namespace tavik {
namespace {

// "Error" to end the progress line, an empty line, then what `writeLines`
// writes, and a key wait.
template <typename WriteLines>
void FailProgressWith(Console& console, const WriteLines& writeLines) {
  // Written before the marking starts because it completes the progress line on the ordinary
  // output; marking first would make a plain console end that line and send "Error" to the other
  // stream.
  console.Write("Error");
  console.LineEnd();
  const ErrorLines error(console);
  console.LineEnd();
  writeLines();
  WaitForKey(console);
}

// Two line ends, what `writeLine` writes, a key wait.
template <typename WriteLine>
void MessageWith(Console& console, const WriteLine& writeLine) {
  const ErrorLines error(console);
  console.LineEnd();
  console.LineEnd();
  writeLine();
  WaitForKey(console);
}

// What `writeLine` writes, on a line of its own.
template <typename WriteLine>
void OnOwnLineWith(Console& console, const WriteLine& writeLine) {
  // Asked before the marking, since a plain console answers for the error stream once error lines
  // have begun.
  if (!console.AtLineStart()) console.LineEnd();
  const ErrorLines error(console);
  writeLine();
}

// The failure's text, and in a log where and why, on a line.
void WriteFailureLine(Console& console, const Status& failure) {
  WriteColour(console, FailureText(failure));
  console.WriteForLog(FailureDetailText(failure));
  console.LineEnd();
}

}  // namespace

void ShowProgress(Console& console, std::string_view text) {
  WriteColour(console, text);
  // The announced step runs before the next key read, so a console that gathers its output would
  // otherwise show this text too late.
  console.Flush();
}

void EndProgress(Console& console) {
  console.Write("Done");
  console.LineEnd();
}

void ShowMessage(Console& console, std::string_view message) {
  MessageWith(console, [&] { WriteColourLine(console, message); });
}

void FailProgress(Console& console, std::string_view message) {
  FailProgressWith(console, [&] { WriteColourLine(console, message); });
}

void ReportOnOwnLine(Console& console, std::string_view message) {
  OnOwnLineWith(console, [&] { WriteColourLine(console, message); });
}

std::string FailureText(const Status& failure) {
  return "`@Error " + std::string(failure.Verb()) + " " + failure.File() + "!";
}

std::string FailureDetailText(const Status& failure) {
  const FailureDetail& detail = failure.Detail();
  // The path decides: a reason without a path is left out.
  if (detail.path.empty()) return {};
  if (detail.reason.empty()) return " (" + detail.path + ")";
  return " (" + detail.path + ": " + detail.reason + ")";
}

void ShowFailureMessage(Console& console, const Status& failure) {
  MessageWith(console, [&] { WriteFailureLine(console, failure); });
}

void ShowFailure(Console& console, const Status& failure) {
  FailProgressWith(console, [&] { WriteFailureLine(console, failure); });
}

void ShowFailures(Console& console, const std::vector<Status>& failures) {
  FailProgressWith(console, [&] {
    // However many failures there are, "Error" and the key wait come once for the whole list.
    for (const Status& failure : failures) WriteFailureLine(console, failure);
  });
}

void ReportFailureOnOwnLine(Console& console, const Status& failure) {
  OnOwnLineWith(console, [&] { WriteFailureLine(console, failure); });
}

}  // namespace tavik
