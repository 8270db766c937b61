// The result of a step that works on files: fine, or which operation failed
// on which file. Steps and passes hand it back and never show it themselves;
// the command shows it as "Error <verb> NAME!".
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace tavik {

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

  bool Ok() const { return !failed_; }
  FileOperation Operation() const { return operation_; }
  const std::string& File() const { return file_; }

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
};

}  // namespace tavik
