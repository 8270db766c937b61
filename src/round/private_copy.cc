#include "round/private_copy.h"

#include <algorithm>
#include <memory>

#include "datafile/datafile_reader.h"
#include "hostdata/host_files.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {
namespace {

// Writes every line the datafile reader takes, each with CR LF.
class CopyingTap final : public LineTap {
 public:
  explicit CopyingTap(TextWriter& writer) : writer_(writer) {}
  void TookLine(std::string_view line) override { writer_.WriteLine(line); }
  void TookLines(std::string_view lines) override { writer_.WriteLines(lines); }

 private:
  TextWriter& writer_;
};

}  // namespace

Status MakePrivateCopy(FileSystem& files, std::int32_t reader, const SharedDatafile& shared,
                       const std::string& copy) {
  // Each says where and why, as the operation that just failed left it.
  const auto unread = [&] {
    return Status::Failed(FileOperation::kReading, shared.name, files.LastFailure());
  };
  const auto unwritten = [&] {
    return Status::Failed(FileOperation::kWriting, kPrivateCopyFileName, files.LastFailure());
  };
  auto in = files.OpenForReading(shared.path);
  if (!in) return unread();
  auto out = files.BeginPrivateReplace(copy);
  if (!out) return unwritten();
  TextWriter writer(*out);
  CopyingTap tap(writer);
  TextReader text(std::make_unique<FileSegment>(std::move(in), 0, shared.size));
  text.SetTap(&tap);
  PassingHandler handler;
  ReadDatafile(text, reader, handler);
  if (text.Failed()) return unread();
  if (!writer.Flush()) return unwritten();
  return out->Commit() ? Status() : unwritten();
}

std::unique_ptr<RoundCopy> RoundCopy::Create(FileSystem& files, const std::string& path) {
  files.Remove(path);
  // A copy that would not go is written over where it can be, and where it
  // cannot (a directory in its place), the failure says why.
  auto file = files.Stat(path) ? files.OpenForUpdate(path) : files.CreatePrivateForUpdate(path);
  if (!file || !file->Truncate(0)) return nullptr;
  return std::unique_ptr<RoundCopy>(new RoundCopy(std::move(file), path));
}

RoundCopy::RoundCopy(std::unique_ptr<RandomAccessFile> file, std::string path)
    : file_(std::move(file)),
      path_(std::move(path)),
      writer_(std::make_unique<TextWriter>(static_cast<ByteSink&>(*this))) {}

bool RoundCopy::Append(std::string_view data) {
  if (failed_ || !file_->WriteAt(written_, data)) {
    failed_ = true;
    return false;
  }
  written_ += data.size();
  return true;
}

std::optional<FileStretch> RoundCopy::Keep() {
  if (!writer_->Flush() || failed_) return std::nullopt;
  const FileStretch stretch{kept_, written_ - kept_};
  kept_ = written_;
  writer_ = std::make_unique<TextWriter>(static_cast<ByteSink&>(*this));
  return stretch;
}

bool RoundCopy::Drop() {
  // What the writer still holds goes with it.
  writer_ = std::make_unique<TextWriter>(static_cast<ByteSink&>(*this));
  failed_ = false;
  if (written_ != kept_ && !file_->Truncate(kept_)) return false;
  written_ = kept_;
  return true;
}

}  // namespace tavik
