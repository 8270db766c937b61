// The round's private copy of a shared datafile (TAVIKX.DAT in the working
// directory), which the import reads and deletes while the shared file stays
// for the others. The shared folder is a place that other people's tools
// write, so the copy is bounded: it holds the lines the datafile reader takes,
// each with CR LF, through the line @DATAEND, taken from no more of the file
// than the size it had before the copy began. A file that keeps growing, or
// that holds a gigabyte after its end, costs no more room than it holds of a
// datafile. The copy is new each time and only its owner may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_segment.h"
#include "platform/file_system.h"
#include "platform/status.h"
#include "textfile/text_reader.h"
#include "textfile/text_writer.h"

namespace tavik {

struct SharedDatafile {
  std::string path;
  std::string name;    // as the folder lists it, for the messages
  std::uint64_t size;  // what it held before the copy began
};

// Copies `shared` to `copy` as the player `reader` reads it. A shared file
// that cannot be read is a reading failure of its name; a copy that cannot be
// written is a writing failure of TAVIKX.DAT.
Status MakePrivateCopy(FileSystem& files, std::int32_t reader, const SharedDatafile& shared,
                       const std::string& copy);

// A round's private copy of every datafile it imports, one after another,
// in one file that only its owner may read, so that the round flushes one
// copy however many datafiles it takes. Each datafile's lines are taken as
// they are read (the lines its content digest covers), then kept, with the
// stretch they fill, or dropped again.
class RoundCopy final : private ByteSink {
 public:
  // Starts the copy anew at `path`, in place of any copy a cut-short round
  // left; nullptr when it cannot be created.
  static std::unique_ptr<RoundCopy> Create(FileSystem& files, const std::string& path);

  // Takes the lines of the datafile being copied.
  LineTap& Lines() { return tap_; }
  // Keeps what was taken since the last Keep or Drop: where it lies, or
  // nullopt when it could not be written.
  std::optional<FileStretch> Keep();
  // Cuts the copy back to where the datafile began; false when that failed.
  bool Drop();
  // Flushes the copy to disk.
  bool Sync() { return file_->Sync(); }
  std::uint64_t Size() const { return kept_; }
  // The file's identity, for a journal to know it by.
  const std::string& Path() const { return path_; }

 private:
  class Tap final : public LineTap {
   public:
    explicit Tap(RoundCopy& copy) : copy_(copy) {}
    void TookLine(std::string_view line) override { copy_.writer_->WriteLine(line); }
    void TookLines(std::string_view lines) override { copy_.writer_->WriteLines(lines); }

   private:
    RoundCopy& copy_;
  };

  RoundCopy(std::unique_ptr<RandomAccessFile> file, std::string path);
  bool Append(std::string_view data) override;

  std::unique_ptr<RandomAccessFile> file_;
  std::string path_;
  std::uint64_t kept_ = 0;     // the end of what was kept
  std::uint64_t written_ = 0;  // the end of what was written
  bool failed_ = false;
  std::unique_ptr<TextWriter> writer_;
  Tap tap_{*this};
};

}  // namespace tavik
