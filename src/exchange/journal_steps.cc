#include "exchange/journal_steps.h"

#include <algorithm>
#include <map>
#include <set>

#include "console/text.h"
#include "exchange/import_passes.h"
#include "exchange/marks.h"
#include "hostdata/player_file.h"
#include "platform/temporary_name.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool SamePath(FileSystem& files, const std::string& a, const std::string& b) {
  return WithoutDotSteps(a) == WithoutDotSteps(b) || files.SameFile(a, b);
}

// Lines that go nowhere: a section the step does not want.
class DroppingSink final : public SectionSink {
 public:
  void Line(std::string_view) override {}
  void Lines(std::string_view) override {}
  bool Finish() override { return true; }
};

// Compares what an import appends with a file's bytes from where the append
// began, and counts how many of them agree from the start.
class AppendedPrefix final : public ByteSink {
 public:
  AppendedPrefix(RandomAccessFile* file, std::uint64_t start, std::uint64_t size)
      : file_(file), position_(start), size_(size) {}
  bool Append(std::string_view data) override {
    if (!agreeing_) return true;
    const std::uint64_t there = position_ < size_ ? size_ - position_ : 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), there));
    buffer_.resize(n);
    const auto read = n == 0 ? std::optional<std::size_t>(0) : file_->ReadAt(position_, buffer_);
    if (!read || *read != n) {
      agreeing_ = false;
      return true;
    }
    const auto differ = std::mismatch(buffer_.begin(), buffer_.end(), data.begin()).first;
    const auto same = static_cast<std::size_t>(differ - buffer_.begin());
    position_ += same;
    if (same < data.size()) agreeing_ = false;
    return true;
  }
  std::uint64_t Position() const { return position_; }

 private:
  RandomAccessFile* file_;
  std::uint64_t position_;
  std::uint64_t size_;
  bool agreeing_ = true;
  std::string buffer_;
};

class PrefixSink final : public SectionSink {
 public:
  explicit PrefixSink(AppendedPrefix& prefix) : writer_(prefix) {}
  void Line(std::string_view line) override { writer_.WriteLine(line); }
  void Lines(std::string_view lines) override { writer_.WriteLines(lines); }
  bool Finish() override { return writer_.Flush(); }

 private:
  TextWriter writer_;
};

// One appended file being undone.
struct AppendUndo {
  const JournalAppend* append;
  std::unique_ptr<RandomAccessFile> file;
  std::uint64_t size = 0;
  std::unique_ptr<AppendedPrefix> prefix;
};

enum class CutResult { kDone, kChanged, kFailed };

// The file from the append's start holds a prefix of the appended bytes
// (up to `agreed`), then the old tail from there on: nothing else is
// allowed. Puts the tail back and cuts the file at its old size.
CutResult CutBack(AppendUndo& undo, std::uint64_t agreed) {
  const JournalAppend& append = *undo.append;
  RandomAccessFile& file = *undo.file;
  const std::uint64_t tail = append.tail.size();
  if (undo.size < append.start) return CutResult::kChanged;
  const std::uint64_t matched = agreed - append.start;
  if (undo.size - append.start != std::max(matched, tail)) return CutResult::kChanged;
  if (matched < tail) {
    std::string rest(static_cast<std::size_t>(tail - matched), '\0');
    const auto read = file.ReadAt(agreed, rest);
    if (!read || *read != rest.size()) return CutResult::kFailed;
    if (rest != std::string_view(append.tail).substr(static_cast<std::size_t>(matched))) {
      return CutResult::kChanged;
    }
  }
  if (matched == 0) return CutResult::kDone;  // nothing was appended
  // Cut first: stopped between the two writes, the file is then still a
  // prefix of the append, which the next undo recognises; the tail put back
  // first would leave appended bytes after it that no undo can tell apart.
  if (!file.Truncate(append.OldSize())) return CutResult::kFailed;
  if (!append.tail.empty() && !file.WriteAt(append.start, append.tail)) return CutResult::kFailed;
  return file.Sync() ? CutResult::kDone : CutResult::kFailed;
}

}  // namespace

std::string JournalPath(ExchangeSession& session) { return session.WorkFile(kJournalFileName); }

JournalSteps::JournalSteps(ExchangeSession& session, const Journal& journal)
    : session_(session), journal_(journal) {}

void JournalSteps::Name(const std::string& path) {
  if (changed_.empty()) changed_ = UpperText(NameOf(path));
}

void JournalSteps::Fail(FileOperation operation, const std::string& path) {
  if (failure_.Ok()) failure_ = Status::Failed(operation, NameOf(path));
}

bool JournalSteps::DatafileIntact() {
  if (!datafileIntact_) {
    datafileIntact_ = DigestOfFile(session_.files, journal_.datafile) == journal_.datafileDigest;
  }
  return *datafileIntact_;
}

void JournalSteps::PutStagedInPlace() {
  FileSystem& files = session_.files;
  bool remerged = false;
  for (const JournalStaged& entry : journal_.staged) {
    const bool tempThere = files.Stat(entry.tempPath).has_value();
    const std::string current = DigestOfFile(files, entry.target);
    if (current == entry.stagedDigest) {
      if (tempThere) files.Remove(entry.tempPath);
      continue;
    }
    if (tempThere && current == entry.beforeDigest) {
      if (!files.Rename(entry.tempPath, entry.target))
        return Fail(FileOperation::kWriting, entry.target);
      dirs_.insert(DirectoryOf(entry.target));
      continue;
    }
    // Changed since it was staged (or its staged copy is lost): a board or
    // the dirt takes the datafile's section again, on top of what it holds.
    if (entry.role == StagedRole::kRemerge && entry.section &&
        (tempThere || current == entry.beforeDigest)) {
      if (!DatafileIntact()) {
        if (tempThere) files.Remove(entry.tempPath);
        Name(entry.target);
        continue;
      }
      if (!Remerge(entry, tempThere)) return;
      remerged = true;
      continue;
    }
    // Renamed before the run stopped, and changed since by the game.
    if (!tempThere) continue;
    files.Remove(entry.tempPath);
    Name(entry.target);
  }
  if (remerged) {
    if (Status renewed = RenewMarks(session_); !renewed.Ok()) failure_ = renewed;
  }
}

bool JournalSteps::Remerge(const JournalStaged& entry, bool tempThere) {
  FileSystem& files = session_.files;
  const Section section = *entry.section;
  std::vector<JournalStaged> merged;
  const SinkOpener opener = [&](const std::string&, std::optional<Section> wanted) {
    return wanted == section ? OpenSectionSink(session_, section, &merged)
                             : std::make_unique<DroppingSink>();
  };
  if (Status status = RouteDatafile(session_, journal_.datafile, journal_.sender, opener, nullptr);
      !status.Ok()) {
    failure_ = status;
    return false;
  }
  if (merged.empty()) {
    Fail(FileOperation::kReading, journal_.datafile);
    return false;
  }
  // The merged file first takes the stale copy's name, so that one rename
  // both puts it in place and ends the staged copy: stopped before that
  // rename, the next run merges again into the same file; after it, it
  // finds nothing left to do.
  const std::string& from = tempThere ? entry.tempPath : merged.front().tempPath;
  if ((tempThere && !files.Rename(merged.front().tempPath, entry.tempPath)) ||
      !files.Rename(from, entry.target)) {
    Fail(FileOperation::kWriting, entry.target);
    return false;
  }
  dirs_.insert(DirectoryOf(entry.target));
  return true;
}

void JournalSteps::WriteRecords() {
  std::map<std::string, std::unique_ptr<PlayerFile>> written;
  for (const JournalRecord& entry : journal_.records) {
    auto& file = written[entry.path];
    if (!file) file = PlayerFile::Open(session_.files, entry.path);
    PlayerRecord record;
    if (!file || !file->Read(entry.index, record)) {
      Name(entry.path);
      continue;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(record.bytes.data()),
                                 record.bytes.size());
    if (bytes == entry.after) continue;
    if (bytes != entry.before || entry.after.size() != record.bytes.size()) {
      Name(entry.path);
      continue;
    }
    std::copy(entry.after.begin(), entry.after.end(), record.bytes.begin());
    if (!file->WriteUnflushed(entry.index, record))
      return Fail(FileOperation::kWriting, entry.path);
  }
  for (auto& [path, file] : written) {
    if (file && !file->Flush()) return Fail(FileOperation::kWriting, path);
  }
}

void JournalSteps::DeleteCopiedMail() {
  for (const JournalMail& mail : journal_.mail) {
    const auto status = session_.files.Stat(mail.path);
    if (!status) continue;
    if (status->size != mail.size) {
      Name(mail.path);
      continue;
    }
    if (!session_.files.Remove(mail.path)) return Fail(FileOperation::kDeleting, mail.path);
    dirs_.insert(DirectoryOf(mail.path));
  }
}

void JournalSteps::Conclude(bool checkDatafile) {
  if (!failure_.Ok()) return;  // the journal stays, for the next start to finish
  if (!FlushDirectories()) return;
  if (journal_.kind == JournalKind::kImport && session_.files.Stat(journal_.datafile) &&
      (!checkDatafile || DatafileIntact()) && !session_.files.Remove(journal_.datafile)) {
    failure_ = Status::Failed(FileOperation::kDeleting, journal_.name);
    return;
  }
  RemoveJournal();
}

bool JournalSteps::FlushDirectories() {
  for (const std::string& dir : dirs_) {
    if (!session_.files.SyncDirectory(dir)) {
      Fail(FileOperation::kWriting, dir);
      return false;
    }
  }
  return true;
}

void JournalSteps::RemoveJournal() {
  if (!session_.files.Remove(JournalPath(session_))) {
    Fail(FileOperation::kDeleting, std::string(kJournalFileName));
  }
}

void JournalSteps::Undo(const std::vector<JournalStaged>& staged) {
  FileSystem& files = session_.files;
  std::vector<AppendUndo> undos;
  for (const JournalAppend& append : journal_.appends) {
    AppendUndo undo{&append, files.OpenForUpdate(append.path), 0, nullptr};
    if (!undo.file) {
      if (!append.created) Name(append.path);
      continue;
    }
    const auto size = undo.file->Size();
    if (!size) return Fail(FileOperation::kReading, append.path);
    undo.size = *size;
    undo.prefix = std::make_unique<AppendedPrefix>(undo.file.get(), append.start, *size);
    undos.push_back(std::move(undo));
  }
  // What the import appends comes from the datafile, as long as it is the
  // one the journal names; without it, only an untouched file passes.
  if (!undos.empty() && DatafileIntact()) {
    const SinkOpener opener = [&](const std::string& name,
                                  std::optional<Section>) -> std::unique_ptr<SectionSink> {
      const std::string path = session_.HostFile(name);
      for (AppendUndo& undo : undos) {
        if (SamePath(files, undo.append->path, path))
          return std::make_unique<PrefixSink>(*undo.prefix);
      }
      return std::make_unique<DroppingSink>();
    };
    if (Status read = RouteDatafile(session_, journal_.datafile, journal_.sender, opener, nullptr);
        !read.Ok()) {
      failure_ = read;
      return;
    }
  }
  for (AppendUndo& undo : undos) {
    switch (CutBack(undo, undo.prefix->Position())) {
      case CutResult::kDone:
        break;
      case CutResult::kChanged:
        Name(undo.append->path);
        continue;
      case CutResult::kFailed:
        return Fail(FileOperation::kWriting, undo.append->path);
    }
    // A file the import created goes again, as it was not there before.
    if (undo.append->created && undo.append->OldSize() == 0) {
      undo.file.reset();
      if (!files.Remove(undo.append->path))
        return Fail(FileOperation::kDeleting, undo.append->path);
      dirs_.insert(DirectoryOf(undo.append->path));
    }
  }
  for (const auto* list : {&journal_.staged, &staged}) {
    for (const JournalStaged& entry : *list) files.Remove(entry.tempPath);
  }
  if (!journal_.datafileTemp.empty()) files.Remove(journal_.datafileTemp);
  if (failure_.Ok() && FlushDirectories()) RemoveJournal();
}

Status FlushDirectoriesOf(FileSystem& files, const std::vector<std::string>& paths) {
  std::set<std::string> flushed;
  for (const std::string& path : paths) {
    const std::string dir = WithoutDotSteps(DirectoryOf(path));
    if (!flushed.insert(dir).second) continue;
    if (!files.SyncDirectory(dir)) return Status::Failed(FileOperation::kWriting, NameOf(path));
  }
  return {};
}

void SweepLeftovers(ExchangeSession& session, const Journal* journal) {
  FileSystem& files = session.files;
  std::vector<std::string> named;
  if (journal) {
    named.push_back(journal->datafileTemp);
    for (const JournalStaged& entry : journal->staged) named.push_back(entry.tempPath);
  }
  std::vector<std::string> dirs{"."};
  if (session.HostDirSet()) dirs.push_back(DirectoryOf(session.HostFile(kTemporaryPrefix)));
  std::set<std::string> seen;
  for (const std::string& dir : dirs) {
    const auto names = files.ListDirectory(dir);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (!IsTemporaryName(name)) continue;
      std::string path = name;
      if (dir != ".") path.insert(0, dir + '/');
      if (!seen.insert(WithoutDotSteps(path)).second) continue;
      const bool kept = std::any_of(named.begin(), named.end(), [&](const std::string& temp) {
        return !temp.empty() && SamePath(files, temp, path);
      });
      if (!kept) files.Remove(path);
    }
  }
}

}  // namespace tavik
