// PLAYER.DAT as a file of 236-byte records: opened for reading and writing,
// never created by opening, counted in whole records (a trailing part-record
// is not counted), read and written one record at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hostdata/player_record.h"
#include "platform/file_system.h"

namespace tavik {

inline constexpr std::uint64_t kConvertedRecordCount = 10;

// What export and import show when PLAYER.DAT does not hold the ten records.
inline constexpr std::string_view kNotConvertedText =
    "`@Your PLAYER.DAT has not been converted for Tavik!";

class PlayerFile {
 public:
  // nullptr when the file cannot be opened for reading and writing, or its
  // size cannot be read; `sizeUnread`, when given, tells the second apart.
  static std::unique_ptr<PlayerFile> Open(FileSystem& files, const std::string& path,
                                          bool* sizeUnread = nullptr);

  std::uint64_t RecordCount() const { return recordCount_; }
  // A converted file holds exactly ten records, one per player number.
  bool IsConverted() const { return recordCount_ == kConvertedRecordCount; }
  // False when record n is not whole in the file or the read fails.
  bool Read(std::uint64_t n, PlayerRecord& record);
  // Writes record n in place; Flush makes several such writes durable at once.
  bool WriteUnflushed(std::uint64_t n, const PlayerRecord& record);
  bool Flush();

 private:
  PlayerFile(std::unique_ptr<RandomAccessFile> file, std::uint64_t recordCount)
      : file_(std::move(file)), recordCount_(recordCount) {}

  std::unique_ptr<RandomAccessFile> file_;
  std::uint64_t recordCount_;
};

}  // namespace tavik
