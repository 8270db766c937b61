#include "shell/settings.h"

#include "console/screen_rhythm.h"
#include "console/text.h"
#include "hostdata/player_record.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

constexpr std::string_view kSettingsFileName = "tavik.dat";

bool WriteSettings(Session& session, std::string_view ownNumber, std::string_view hostDir) {
  auto file = session.files.BeginReplace(session.WorkFile(kSettingsFileName));
  if (!file) return false;
  TextWriter writer(*file);
  writer.WriteLine(ownNumber);
  writer.WriteLine(hostDir);
  return writer.Flush() && file->Commit();
}

}  // namespace

void LoadSettings(Session& session) {
  const std::string path = session.WorkFile(kSettingsFileName);
  auto reader = TextReader::Open(session.files, path);
  if (!reader) {
    // A failure to create it is not shown: the defaults hold for this run,
    // and the next save reports the trouble.
    WriteSettings(session, "-1", kNoHostDir);
    reader = TextReader::Open(session.files, session.WorkFile(kSettingsFileName));
    if (!reader) return;
  }
  std::string line;
  reader->ReadLine(line);
  const std::int32_t number = TextToInt(line);
  const FieldRange range = RangeOf(FieldType::kInt16);
  if (number >= range.low && number <= range.high) {
    session.ownNumber = static_cast<std::int16_t>(number);
  }
  reader->ReadLine(session.hostDir);
}

bool SaveSettings(Session& session) {
  return WriteSettings(session, IntToText(session.ownNumber), session.hostDir);
}

void SaveSettingsReporting(Session& session) {
  if (!SaveSettings(session)) ReportOnOwnLine(session.console, "`@Error writing TAVIK.DAT!");
}

}  // namespace tavik
