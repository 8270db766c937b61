// The result of a step that works on files: fine, or which operation failed
// on which file, and where and why as the system told it. Steps and passes
// hand it back and never show it themselves; the command shows it as "Error
// <verb> NAME!", and a log adds the path and the reason.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/ascii.h"

namespace tavik {

// Where a file operation failed and the system's reason: the absolute path
// and the error's text ("Permission denied"). Empty when nothing is known.
struct FailureDetail {
  std::string path;
  std::string reason;
  bool operator==(const FailureDetail&) const = default;
};

enum class FileOperation { kOpening, kReading, kWriting, kDeleting };

class [[nodiscard]] Status {
 public:
  // Fine.
  Status() = default;

  // `name` as the user knows the file; it is kept upper-cased, as messages
  // name files.
  static Status Failed(FileOperation operation, std::string_view name) {
    Status status;
    status.failed_ = true;
    status.operation_ = operation;
    status.file_.reserve(name.size());
    for (const char c : name) status.file_ += AsciiUpper(c);
    return status;
  }
  // The same with where and why it failed, as the file system reports its
  // last failure.
  static Status Failed(FileOperation operation, std::string_view name, FailureDetail detail) {
    Status status = Failed(operation, name);
    status.detail_ = std::move(detail);
    return status;
  }

  // This failure shown as one on another file: a private copy's failure
  // named as the file the user knows, at that file's path, the reason kept.
  Status Naming(std::string_view name, std::string path) const {
    Status status = Failed(operation_, name, detail_);
    status.detail_.path = std::move(path);
    return status;
  }

  bool Ok() const { return !failed_; }
  FileOperation Operation() const { return operation_; }
  const std::string& File() const { return file_; }
  const FailureDetail& Detail() const { return detail_; }

  // "opening", "reading", "writing" or "deleting".
  std::string_view Verb() const {
    switch (operation_) {
      case FileOperation::kOpening:
        return "opening";
      case FileOperation::kReading:
        return "reading";
      case FileOperation::kWriting:
        return "writing";
      case FileOperation::kDeleting:
        break;
    }
    return "deleting";
  }

  bool operator==(const Status&) const = default;

 private:
  bool failed_ = false;
  FileOperation operation_ = FileOperation::kOpening;
  std::string file_;
  FailureDetail detail_;
};

}  // namespace tavik
