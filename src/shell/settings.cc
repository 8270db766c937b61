/*
 * Moves the own player number and the host directory between the session and a two-line text file.
 * Loading reads both lines before it touches the session; saving, and creating the defaults, both
 * go through one writer that replaces the file.
 */
#include "shell/settings.h"

#include "console/text.h"
#include "hostdata/host_files.h"
#include "textfile/present_file.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

bool WriteSettings(Session& session, std::string_view ownNumber, std::string_view hostDir) {
  auto file = session.files.BeginReplace(session.WorkFile(kSettingsFileName));
  if (!file) return false;
  TextWriter writer(*file);
  writer.WriteLine(ownNumber);
  writer.WriteLine(hostDir);
  // The order matters: a flush that fails stops the chain, so an incomplete text is not committed.
  return writer.Flush() && file->Commit();
}

}  // namespace

Status LoadSettings(Session& session, MissingSettings missing) {
  const std::string path = session.WorkFile(kSettingsFileName);
  PresentFile<TextReader> opened = OpenTextIfPresent(session.files, path, kSettingsFileName);
  if (!opened.status.Ok()) return opened.status;
  std::unique_ptr<TextReader> reader = std::move(opened.file);
  if (!reader && missing == MissingSettings::kLeave) return {};
  if (!reader) {
    // A failure to create it is not shown: the defaults hold for this run,
    // and the next save reports the trouble.
    WriteSettings(session, "-1", kNoHostDir);
    // The defaults just written are read back by the same code as any existing file, so they need
    // no handling of their own.
    reader = TextReader::Open(session.files, session.WorkFile(kSettingsFileName));
    if (!reader) return {};
  }
  std::string number;
  std::string hostDir;
  reader->ReadLine(number);
  reader->ReadLine(hostDir);
  // Half the settings would be as wrong as none.
  if (reader->Failed()) {
    return Status::Failed(FileOperation::kReading, kSettingsFileName, session.files.LastFailure());
  }
  // A number that does not fit, such as 70000, leaves ownNumber as it was, while the host
  // directory is still taken.
  if (const auto own = TextToInt16(number)) session.ownNumber = *own;
  session.hostDir = std::move(hostDir);
  return {};
}

Status SaveSettings(Session& session) {
  if (WriteSettings(session, IntToText(session.ownNumber), session.hostDir)) return {};
  return Status::Failed(FileOperation::kWriting, kSettingsFileName, session.files.LastFailure());
}

}  // namespace tavik
