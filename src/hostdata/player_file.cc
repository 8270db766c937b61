/*
 * Maps record numbers to byte offsets in a file that stays open as long as the object lives. Open
 * fixes the record count from the size it finds, and Read refuses numbers beyond that count.
 */
#include "hostdata/player_file.h"

#include <string_view>

namespace tavik {

std::unique_ptr<PlayerFile> PlayerFile::Open(FileSystem& files, const std::string& path,
                                             bool* sizeUnread) {
  auto file = files.OpenForUpdate(path);
  if (!file) return nullptr;
  const auto size = file->Size();
  if (sizeUnread) *sizeUnread = !size;
  if (!size) return nullptr;
  // The division drops a part-record: 2400 bytes give 10 records and leave 40 bytes uncounted.
  return std::unique_ptr<PlayerFile>(new PlayerFile(std::move(file), *size / kRecordSize));
}

bool PlayerFile::Read(std::uint64_t n, PlayerRecord& record) {
  if (n >= recordCount_) return false;
  // Reading into a local keeps the caller's record unchanged when the read fails or comes up
  // short.
  PlayerRecord read;
  const auto got = file_->ReadAt(
      n * kRecordSize, std::span<char>(reinterpret_cast<char*>(read.bytes.data()), kRecordSize));
  if (!got || *got != kRecordSize) return false;
  record = read;
  return true;
}

bool PlayerFile::WriteUnflushed(std::uint64_t n, const PlayerRecord& record) {
  const std::string_view bytes(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize);
  return file_->WriteAt(n * kRecordSize, bytes);
}

bool PlayerFile::Flush() { return file_->Sync(); }

}  // namespace tavik
