#include "journal/staging_writer.h"

namespace tavik {

std::unique_ptr<StagingWriter> StagingWriter::Begin(FileSystem& files, const std::string& path,
                                                    bool noteBefore) {
  std::string before = noteBefore ? DigestOfFile(files, path) : std::string();
  auto file = files.BeginReplace(path);
  if (!file) return nullptr;
  return std::unique_ptr<StagingWriter>(new StagingWriter(std::move(file), std::move(before)));
}

StagingWriter::StagingWriter(std::unique_ptr<ReplacementFile> file, std::string before)
    : file_(std::move(file)), before_(std::move(before)) {}

bool StagingWriter::Append(std::string_view data) {
  digest_.Update(data);
  return file_->Append(data);
}

std::optional<JournalStaged> StagingWriter::Stage(StagedRole role, std::optional<Section> section) {
  auto staged = file_->Stage();
  if (!staged) return std::nullopt;
  return JournalStaged{staged->tempPath, staged->target, role,
                       section,          before_,        digest_.HexDigest()};
}

}  // namespace tavik
