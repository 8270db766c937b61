/*
 * Runs a journalled datafile through RouteDatafiles again and lets the sinks decide what comes of
 * it. ReplayAppends turns the lines for each file its caller asks about into bytes, while Remerge
 * stages one section afresh and hands back the temporary file's path. Both take the parts to read
 * from Stretches and drop the lines they do not want. AfterRemerge then renews the session's
 * marks.
 */
#include "exchange/datafile_replay.h"

#include "exchange/import_passes.h"
#include "exchange/marks.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

// Lines that go nowhere: a section the replay does not want.
class DroppingSink final : public SectionSink {
 public:
  void Line(std::string_view) override {}
  void Lines(std::string_view) override {}
  bool Finish() override { return true; }
};

// A section's lines in the bytes the appender writes them as.
class BytesSink final : public SectionSink {
 public:
  explicit BytesSink(ByteSink& bytes) : writer_(bytes) {}
  void Line(std::string_view line) override { writer_.WriteLine(line); }
  void Lines(std::string_view lines) override { writer_.WriteLines(lines); }
  bool Finish() override { return writer_.Flush(); }

 private:
  TextWriter writer_;
};

std::optional<Section> SectionOfStart(std::string_view keyword) {
  for (const SectionRow& row : kSectionTable) {
    if (row.start == keyword) return row.section;
  }
  return std::nullopt;
}

}  // namespace

std::vector<DatafileStretch> DatafileReplay::Stretches() const {
  // Any other kind is one datafile from one sender, read without a stretch; a round gives one
  // stretch per part, in journal order.
  if (journal_.kind != JournalKind::kRound) {
    return {{journal_.sender, nullptr, OwnMail::kTake, std::nullopt}};
  }
  std::vector<DatafileStretch> stretches;
  stretches.reserve(journal_.parts.size());
  for (const JournalPart& part : journal_.parts) {
    stretches.push_back(
        {part.sender, nullptr, OwnMail::kTake, FileStretch{part.offset, part.length}});
  }
  return stretches;
}

Status DatafileReplay::ReplayAppends(
    const std::function<ByteSink*(const std::string& path)>& sinkFor) {
  const SinkOpener opener = [&](const std::string& name,
                                std::optional<Section>) -> std::unique_ptr<SectionSink> {
    // A null from sinkFor means the caller does not want this file; its lines still need a sink,
    // so they are dropped.
    if (ByteSink* bytes = sinkFor(session_.HostFile(name))) {
      return std::make_unique<BytesSink>(*bytes);
    }
    return std::make_unique<DroppingSink>();
  };
  // An import undone because its datafile was refused for ending early had
  // applied it up to that end.
  return RouteDatafiles(session_, journal_.datafile, Stretches(), opener,
                        DatafileEnd::kAsFarAsItGoes);
}

Status DatafileReplay::Remerge(const std::string& keyword, std::string& tempPath) {
  const auto section = SectionOfStart(keyword);
  Status unread = Status::Failed(FileOperation::kReading, NameOf(journal_.datafile));
  if (!section) return unread;
  std::vector<JournalStaged> merged;
  const SinkOpener opener = [&](const std::string&,
                                std::optional<Section> wanted) -> std::unique_ptr<SectionSink> {
    // A file opened without a section arrives as nullopt and cannot match, since `section` holds a
    // value by now.
    if (wanted == section) return OpenSectionSink(session_, *section, &merged);
    return std::make_unique<DroppingSink>();
  };
  if (Status routed = RouteDatafiles(session_, journal_.datafile, Stretches(), opener);
      !routed.Ok()) {
    return routed;
  }
  // Routing can succeed without staging anything for the section. That is reported as a failed
  // read, and tempPath stays as the caller had it.
  if (merged.empty()) return unread;
  tempPath = merged.front().tempPath;
  return {};
}

Status DatafileReplay::AfterRemerge() { return RenewMarks(session_); }

}  // namespace tavik
