/*
 * Writes new content through a ReplacementFile, hashing it on the way if asked, and turns the
 * result into a journal entry. Begin comes first, then the Append calls, then Stage.
 */
#include "journal/staging_writer.h"

namespace tavik {

std::unique_ptr<StagingWriter> StagingWriter::Begin(FileSystem& files, const std::string& path,
                                                    BeforeDigest before, StagedDigest staged) {
  std::string digest;
  if (before == BeforeDigest::kTake) {
    auto taken = DigestOfFile(files, path);
    // No value means the target could not be read; a missing target passes.
    if (!taken) return nullptr;
    digest = std::move(*taken);
  }
  auto file = files.BeginReplace(path);
  if (!file) return nullptr;
  // The constructor is private, which rules out std::make_unique.
  return std::unique_ptr<StagingWriter>(
      new StagingWriter(std::move(file), std::move(digest), staged));
}

StagingWriter::StagingWriter(std::unique_ptr<ReplacementFile> file, std::string before,
                             StagedDigest staged)
    : file_(std::move(file)), before_(std::move(before)) {
  if (staged == StagedDigest::kTake) digest_.emplace();
}

bool StagingWriter::Append(std::string_view data) {
  // Hashed piece by piece, so the content is never read back.
  if (digest_) digest_->Update(data);
  return file_->Append(data);
}

std::optional<JournalStaged> StagingWriter::Stage(StagedRole role, std::string_view section) {
  auto staged = file_->Stage();
  if (!staged) return std::nullopt;
  return JournalStaged{
      staged->tempPath,     staged->target, role,
      std::string(section), before_,        digest_ ? digest_->HexDigest() : std::string()};
}

}  // namespace tavik
