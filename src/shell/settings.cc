#include "shell/settings.h"

#include "console/text.h"
#include "hostdata/host_files.h"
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
  return writer.Flush() && file->Commit();
}

}  // namespace

void LoadSettings(Session& session, MissingSettings missing) {
  const std::string path = session.WorkFile(kSettingsFileName);
  auto reader = TextReader::Open(session.files, path);
  if (!reader && missing == MissingSettings::kLeave) return;
  if (!reader) {
    // A failure to create it is not shown: the defaults hold for this run,
    // and the next save reports the trouble.
    WriteSettings(session, "-1", kNoHostDir);
    reader = TextReader::Open(session.files, session.WorkFile(kSettingsFileName));
    if (!reader) return;
  }
  std::string line;
  reader->ReadLine(line);
  if (const auto number = TextToInt16(line)) session.ownNumber = *number;
  reader->ReadLine(session.hostDir);
}

Status SaveSettings(Session& session) {
  if (WriteSettings(session, IntToText(session.ownNumber), session.hostDir)) return {};
  return Status::Failed(FileOperation::kWriting, kSettingsFileName);
}

}  // namespace tavik
