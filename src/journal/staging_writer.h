// A file's new content written beside it: either put in place at once, as
// the atomic replace does, or staged for a transaction to rename once the
// whole change it belongs to is on disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal.h"
#include "platform/file_system.h"
#include "platform/sha256.h"

namespace tavik {

// Whether the target's digest is taken before it is replaced. An entry
// without it is not renamed by that digest, and a large old file is not read.
enum class BeforeDigest { kTake, kSkip };
// Whether the digest of what is written is taken. An entry that is renamed
// over whatever its target holds (kReplace, kNewName) never compares it,
// and a large datafile is then written without being hashed.
enum class StagedDigest { kTake, kSkip };

// A file's new content, written as the atomic replace does it, then either
// put in place or staged with a journal entry. The digest of what was
// written is kept for the entry.
class StagingWriter final : public ByteSink {
 public:
  // nullptr when the replacement cannot be begun (a read-only target, or one
  // whose digest was to be taken and that cannot be read).
  static std::unique_ptr<StagingWriter> Begin(FileSystem& files, const std::string& path,
                                              BeforeDigest before = BeforeDigest::kTake,
                                              StagedDigest staged = StagedDigest::kTake);
  bool Append(std::string_view data) override;
  // Puts the content in place.
  bool Commit() { return file_->Commit(); }
  // The temporary name the content is written under.
  const std::string& TempPath() const { return file_->TempPath(); }
  // Stages it and returns its entry, with the target's digest before and
  // the new content's, each when taken; `section` is the datafile section a
  // kRemerge entry takes again.
  std::optional<JournalStaged> Stage(StagedRole role, std::string_view section = {});

 private:
  StagingWriter(std::unique_ptr<ReplacementFile> file, std::string before, StagedDigest staged);
  std::unique_ptr<ReplacementFile> file_;
  std::string before_;
  std::optional<Sha256> digest_;  // none when the staged digest is skipped
};

}  // namespace tavik
