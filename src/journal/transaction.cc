#include "journal/transaction.h"

#include <algorithm>
#include <map>
#include <utility>

#include "console/text.h"
#include "hostdata/player_file.h"
#include "platform/temporary_name.h"

namespace tavik {
namespace {

// Whether the directory a path names a file in is there: a game directory
// renamed away or not mounted is not the same as a file the game removed,
// and a step that meets it stops, for the next start to try again.
bool DirectoryThere(FileSystem& files, const std::string& path) {
  return files.Stat(DirectoryOf(path)).has_value();
}

bool SamePath(FileSystem& files, const std::string& a, const std::string& b) {
  return WithoutDotSteps(a) == WithoutDotSteps(b) || files.SameFile(a, b);
}

// Compares what a change appends with a file's bytes from where the append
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

std::string JournalPath(const HostSession& session) { return session.WorkFile(kJournalFileName); }

Transaction::Transaction(HostSession& session, Journal& journal, ChangeSource* source,
                         JournalOnDisk onDisk)
    : session_(session),
      journal_(journal),
      source_(source),
      journalPath_(JournalPath(session)),
      begun_(onDisk == JournalOnDisk::kThisOne) {
  // A new change carries the mail that an earlier export sent but could not
  // delete, so that the journal it writes goes on naming it.
  if (begun_) return;
  const JournalRead earlier = ReadJournal(session.files, journalPath_);
  // A change left unfinished (its steps stopped by a failure) is the next
  // start's to finish: no other may write over its journal meanwhile.
  pending_ = earlier.state == JournalState::kDamaged ||
             (earlier.state == JournalState::kFound && earlier.journal.kind != JournalKind::kSent);
  if (earlier.state != JournalState::kFound || earlier.journal.kind != JournalKind::kSent) return;
  journal.sent = earlier.journal.sent;
  // Kept whatever this change does, until an export deletes them.
  unsentDeletes_ = journal.sent;
}

void Transaction::Name(const std::string& path) {
  std::string name = UpperText(NameOf(path));
  if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) {
    changed_.push_back(std::move(name));
  }
}

Status Transaction::Fail(FileOperation operation, const std::string& path) {
  if (failure_.Ok())
    failure_ = Status::Failed(operation, NameOf(path), session_.files.LastFailure());
  return failure_;
}

bool Transaction::DatafileIntact() {
  if (!datafileIntact_) datafileIntact_ = DatafileAsJournalled(session_.files, journal_);
  return *datafileIntact_;
}

Status Transaction::Begin() {
  if (pending_) return Status::Failed(FileOperation::kWriting, kJournalFileName);
  Status written = WriteJournalStart(session_.files, journalPath_, journal_);
  begun_ = written.Ok();
  return written;
}

Status Transaction::BeginInBackground() {
  if (pending_) return Status::Failed(FileOperation::kWriting, kJournalFileName);
  // Written as the atomic replace writes it, with its rename and the
  // directory's flush left for AwaitBegun: until then the temporary file
  // is all there is, and a start-up sweep removes it.
  auto file = session_.files.BeginReplace(journalPath_);
  if (file && file->Append(EncodeJournalStart(journal_))) startStaged_ = file->Stage();
  if (!startStaged_) {
    return Status::Failed(FileOperation::kWriting, kJournalFileName, session_.files.LastFailure());
  }
  return {};
}

Status Transaction::AwaitBegun() {
  if (!startStaged_) {
    return begun_ ? Status() : Status::Failed(FileOperation::kWriting, kJournalFileName);
  }
  const ReplacementFile::Staged start = *std::exchange(startStaged_, std::nullopt);
  FileSystem& files = session_.files;
  if (!files.FinishStaging(start.tempPath, start.target) ||
      !files.Rename(start.tempPath, start.target)) {
    Status failed = Status::Failed(FileOperation::kWriting, kJournalFileName, files.LastFailure());
    files.Remove(start.tempPath);
    return failed;
  }
  // Nothing was changed in place yet, so a first part whose name may not be
  // on disk goes again (should the removal be lost, the next start undoes a
  // change that altered nothing). One that carries an earlier export's sent
  // mail stays, for the next start to keep that mail noted.
  if (!files.SyncDirectory(DirectoryOf(start.target))) {
    Status failed = Status::Failed(FileOperation::kWriting, kJournalFileName, files.LastFailure());
    if (journal_.sent.empty()) files.Remove(start.target);
    return failed;
  }
  begun_ = true;
  return {};
}

Status Transaction::Commit() {
  if (pending_) return Status::Failed(FileOperation::kWriting, kJournalFileName);
  // A change begun in the background that changed nothing in place yet.
  if (startStaged_) {
    if (Status begun = AwaitBegun(); !begun.Ok()) return begun;
  }
  // The staged files were flushing while the rest of the change was made;
  // the journal names none before it is on disk.
  for (const JournalStaged& entry : journal_.staged) {
    if (!session_.files.FinishStaging(entry.tempPath, entry.target)) {
      return Status::Failed(FileOperation::kWriting, NameOf(entry.target),
                            session_.files.LastFailure());
    }
  }
  // Writing the journal by the atomic replace flushes its own directory; a
  // file in any other directory, and every file when only the commit line
  // is appended, must have its name on disk before the journal names it.
  const std::string journalDir = WithoutDotSteps(DirectoryOf(journalPath_));
  std::vector<std::string> named;
  const auto note = [&](const std::string& path) {
    if (begun_ || WithoutDotSteps(DirectoryOf(path)) != journalDir) named.push_back(path);
  };
  for (const JournalAppend& append : journal_.appends) {
    if (append.created) note(append.path);
  }
  for (const JournalStaged& entry : journal_.staged) note(entry.tempPath);
  if (Status flushed = FlushDirectoriesOf(session_.files, named); !flushed.Ok()) return flushed;
  journal_.committed = true;
  Status written = begun_ ? WriteJournalCommit(session_.files, journalPath_, journal_)
                          : WriteWholeJournal(session_.files, journalPath_, journal_);
  if (!written.Ok()) journal_.committed = false;
  begun_ = begun_ || written.Ok();
  return written;
}

Status Transaction::PutStagedInPlace() {
  FileSystem& files = session_.files;
  bool remerged = false;
  for (JournalStaged& entry : journal_.staged) {
    const bool tempThere = files.Stat(entry.tempPath).has_value();
    if (!tempThere && !DirectoryThere(files, entry.target)) {
      return Fail(FileOperation::kWriting, entry.target);
    }
    if (entry.role == StagedRole::kNewName) {
      if (!tempThere) continue;  // placed already
      if (Status placed = PlaceUnderFreeName(entry); !placed.Ok()) return placed;
      continue;
    }
    if (entry.role == StagedRole::kReplace) {
      if (!tempThere) continue;  // renamed already
      if (!files.Rename(entry.tempPath, entry.target)) {
        return Fail(FileOperation::kWriting, entry.target);
      }
      dirs_.insert(DirectoryOf(entry.target));
      continue;
    }
    const auto current = DigestOfFile(files, entry.target);
    if (!current) return Fail(FileOperation::kReading, entry.target);
    if (*current == entry.stagedDigest) {
      if (tempThere) files.Remove(entry.tempPath);
      continue;
    }
    if (tempThere && *current == entry.beforeDigest) {
      if (!files.Rename(entry.tempPath, entry.target)) {
        return Fail(FileOperation::kWriting, entry.target);
      }
      dirs_.insert(DirectoryOf(entry.target));
      continue;
    }
    // Changed since it was staged (or its staged copy is lost): a board or
    // the dirt takes the datafile's section again, on top of what it holds.
    if (entry.role == StagedRole::kRemerge && !entry.section.empty() && source_ &&
        (tempThere || *current == entry.beforeDigest)) {
      if (!DatafileIntact()) {
        if (tempThere) files.Remove(entry.tempPath);
        Name(entry.target);
        continue;
      }
      if (Status merged = Remerge(entry, tempThere); !merged.Ok()) return merged;
      remerged = true;
      continue;
    }
    // Renamed before the run stopped, and changed since by the game.
    if (!tempThere) continue;
    files.Remove(entry.tempPath);
    Name(entry.target);
  }
  if (remerged) {
    if (Status renewed = source_->AfterRemerge(); !renewed.Ok()) {
      failure_ = renewed;
      return renewed;
    }
  }
  return {};
}

Status Transaction::PlaceUnderFreeName(JournalStaged& entry) {
  // Every name is tried at most once: a folder whose every name is taken
  // ends the search.
  std::set<std::string> tried;
  std::string target = entry.target;
  while (tried.insert(target).second) {
    switch (session_.files.RenameToFreeName(entry.tempPath, target)) {
      case RenameResult::kDone:
        entry.target = target;
        dirs_.insert(DirectoryOf(target));
        return {};
      case RenameResult::kFailed:
        return Fail(FileOperation::kWriting, target);
      case RenameResult::kTaken:
        break;
    }
    const auto next = nameAfter_ ? nameAfter_(target) : std::nullopt;
    if (!next) break;
    target = *next;
  }
  return Fail(FileOperation::kWriting, entry.target);
}

Status Transaction::Remerge(const JournalStaged& entry, bool tempThere) {
  FileSystem& files = session_.files;
  std::string merged;
  if (Status status = source_->Remerge(entry.section, merged); !status.Ok()) {
    failure_ = status;
    return status;
  }
  // The merged file first takes the stale copy's name, so that one rename
  // both puts it in place and ends the staged copy: stopped before that
  // rename, the next run merges again into the same file; after it, it
  // finds nothing left to do.
  const std::string& from = tempThere ? entry.tempPath : merged;
  if ((tempThere && !files.Rename(merged, entry.tempPath)) || !files.Rename(from, entry.target)) {
    return Fail(FileOperation::kWriting, entry.target);
  }
  dirs_.insert(DirectoryOf(entry.target));
  return {};
}

Status Transaction::WriteRecords() {
  std::map<std::string, std::unique_ptr<PlayerFile>> written;
  for (const JournalRecord& entry : journal_.records) {
    auto& file = written[entry.path];
    if (!file) file = PlayerFile::Open(session_.files, entry.path);
    PlayerRecord record;
    if (!file && !DirectoryThere(session_.files, entry.path)) {
      return Fail(FileOperation::kWriting, entry.path);
    }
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
    if (!file->WriteUnflushed(entry.index, record)) {
      return Fail(FileOperation::kWriting, entry.path);
    }
  }
  for (auto& [path, file] : written) {
    if (file && !file->Flush()) return Fail(FileOperation::kWriting, path);
  }
  return {};
}

void Transaction::DeleteCopies(DatafileCheckOnDelete check) {
  FileSystem& files = session_.files;
  // Nothing is deleted before what it was copied into has its name on disk.
  if (!failure_.Ok() || !FlushChangedDirectories().Ok()) return;
  dirs_.clear();
  if (journal_.kind == JournalKind::kImport || journal_.kind == JournalKind::kRound) {
    // A datafile whose deletion is lost comes back refused by the ledger:
    // its directory need not be flushed.
    if (!journal_.keepDatafile && files.Stat(journal_.datafile) &&
        (check == DatafileCheckOnDelete::kNone || DatafileIntact())) {
      if (!files.Remove(journal_.datafile)) {
        undeleted_.push_back(
            Status::Failed(FileOperation::kDeleting, NameOf(journal_.name), files.LastFailure()));
      }
    }
    // Only an export, on its own or in a round, tries again the mail an
    // earlier one could not delete.
    if (journal_.kind == JournalKind::kImport) {
      unsentDeletes_ = journal_.sent;
      return;
    }
  }
  unsentDeletes_.clear();
  std::vector<JournalMail> deletes = journal_.mail;
  deletes.insert(deletes.end(), journal_.sent.begin(), journal_.sent.end());
  for (const JournalMail& mail : deletes) {
    const auto status = files.Stat(mail.path);
    if (!status && !DirectoryThere(files, mail.path)) {
      (void)Fail(FileOperation::kDeleting, mail.path);
      return;
    }
    if (!status) continue;
    if (status->size != mail.size) {
      Name(mail.path);
      continue;
    }
    if (!files.Remove(mail.path)) {
      undeleted_.push_back(
          Status::Failed(FileOperation::kDeleting, NameOf(mail.path), files.LastFailure()));
      unsentDeletes_.push_back(mail);
      continue;
    }
    // A mail file that came back would be sent again: its deletion is on
    // disk before the journal goes.
    dirs_.insert(DirectoryOf(mail.path));
  }
}

Status Transaction::FlushChangedDirectories() {
  for (const std::string& dir : dirs_) {
    if (!session_.files.SyncDirectory(dir)) return Fail(FileOperation::kWriting, dir);
  }
  return {};
}

Status Transaction::RemoveJournal() {
  // What is left of the change is the mail it could not delete: the journal
  // says only that, and nothing waits for it.
  if (!unsentDeletes_.empty()) {
    Journal sent;
    sent.kind = JournalKind::kSent;
    sent.sent = unsentDeletes_;
    sent.committed = true;
    if (Status written = WriteWholeJournal(session_.files, journalPath_, sent); !written.Ok()) {
      failure_ = written;
      return written;
    }
    return {};
  }
  if (!session_.files.Remove(journalPath_) && session_.files.Stat(journalPath_)) {
    return Fail(FileOperation::kDeleting, std::string(kJournalFileName));
  }
  return {};
}

Status Transaction::Conclude() {
  if (!failure_.Ok()) return failure_;  // the journal stays, for the next start to finish
  if (Status flushed = FlushChangedDirectories(); !flushed.Ok()) return flushed;
  return RemoveJournal();
}

Status Transaction::Finish(DatafileCheckOnDelete check) {
  if (Status placed = PutStagedInPlace(); !placed.Ok()) return placed;
  if (Status records = WriteRecords(); !records.Ok()) return records;
  DeleteCopies(check);
  return Conclude();
}

Status Transaction::Undo(const std::vector<JournalStaged>& alsoStaged) {
  FileSystem& files = session_.files;
  std::vector<AppendUndo> undos;
  for (const JournalAppend& append : journal_.appends) {
    AppendUndo undo{&append, files.OpenForUpdate(append.path), 0, nullptr};
    if (!undo.file && !DirectoryThere(files, append.path)) {
      return Fail(FileOperation::kWriting, append.path);
    }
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
  // What the change appends comes from the datafile, as long as it is the
  // one the journal names; without it, only an untouched file passes.
  if (!undos.empty() && source_ && DatafileIntact()) {
    const auto sinkFor = [&](const std::string& path) -> ByteSink* {
      for (AppendUndo& undo : undos) {
        if (SamePath(files, undo.append->path, path)) return undo.prefix.get();
      }
      return nullptr;
    };
    if (Status read = source_->ReplayAppends(sinkFor); !read.Ok()) {
      failure_ = read;
      return read;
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
    // A file the change created goes again, as it was not there before.
    if (undo.append->created && undo.append->OldSize() == 0) {
      undo.file.reset();
      if (!files.Remove(undo.append->path)) {
        return Fail(FileOperation::kDeleting, undo.append->path);
      }
      dirs_.insert(DirectoryOf(undo.append->path));
    }
  }
  for (const JournalStaged& entry : journal_.staged) files.Remove(entry.tempPath);
  for (const JournalStaged& entry : alsoStaged) files.Remove(entry.tempPath);
  for (const std::string& temp : journal_.temps) {
    if (!files.Remove(temp) && files.Stat(temp)) return Fail(FileOperation::kDeleting, temp);
    dirs_.insert(DirectoryOf(temp));
  }
  if (!journal_.datafileTemp.empty()) files.Remove(journal_.datafileTemp);
  // A first part never put in place names nothing on disk.
  if (startStaged_) files.Remove(std::exchange(startStaged_, std::nullopt)->tempPath);
  // A change that never wrote its journal leaves the one on disk (an
  // earlier export's sent mail) as it is.
  if (!begun_) return failure_;
  // What an earlier export sent stays noted; this change sent nothing.
  unsentDeletes_ = journal_.sent;
  if (Status flushed = FlushChangedDirectories(); !flushed.Ok()) return flushed;
  return RemoveJournal();
}

Status FlushDirectoriesOf(FileSystem& files, const std::vector<std::string>& paths) {
  std::set<std::string> flushed;
  for (const std::string& path : paths) {
    const std::string dir = WithoutDotSteps(DirectoryOf(path));
    if (!flushed.insert(dir).second) continue;
    if (!files.SyncDirectory(dir)) {
      return Status::Failed(FileOperation::kWriting, NameOf(path), files.LastFailure());
    }
  }
  return {};
}

void SweepLeftovers(FileSystem& files, const std::vector<std::string>& dirs,
                    const Journal* journal) {
  std::vector<std::string> named;
  if (journal) {
    named.push_back(journal->datafileTemp);
    named.insert(named.end(), journal->temps.begin(), journal->temps.end());
    for (const JournalStaged& entry : journal->staged) named.push_back(entry.tempPath);
  }
  std::set<std::string> seen;
  for (const std::string& dir : dirs) {
    // Every name, as the name lookups list them, so that one listing of the
    // directory serves both; only files (or links to files) are swept.
    const auto names = files.ListNames(dir);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (!IsTemporaryName(name)) continue;
      std::string path = name;
      if (dir != ".") path.insert(0, dir + '/');
      if (!seen.insert(WithoutDotSteps(path)).second) continue;
      const auto status = files.Stat(path);
      if (!status || !status->regular) continue;
      const bool kept = std::any_of(named.begin(), named.end(), [&](const std::string& temp) {
        return !temp.empty() && SamePath(files, temp, path);
      });
      if (!kept) files.Remove(path);
    }
  }
}

}  // namespace tavik
