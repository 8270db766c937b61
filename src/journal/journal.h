// TAVIKJ.DAT in the working directory: what an import or export in progress
// is about to change, written before its first change, so that a run cut
// short (a kill, a power cut) can be finished or undone when Tavik starts
// again. The first part names the files as they were; the commit adds what
// is still to be done once every new byte is on disk. Each part ends in a
// SHA-256 over the file up to it, so a journal that cannot be read whole is
// known for what it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/datafile_format.h"
#include "platform/file_system.h"

namespace tavik {

inline constexpr std::string_view kJournalFileName = "tavikj.dat";

enum class JournalKind { kImport, kExport };

// A file the import appends to, as it stood before: its bytes from `start`
// on (an old Ctrl-Z tail) are what the append writes over.
struct JournalAppend {
  std::string path;
  bool created = false;  // the import created the file
  std::uint64_t start = 0;
  std::string tail;  // the old bytes from start to the old end
  std::uint64_t OldSize() const { return start + tail.size(); }
  bool operator==(const JournalAppend&) const = default;
};

// How a staged file is put in place when its target changed after it was
// staged (the game may have run in between).
enum class StagedRole {
  kKeepIfChanged,  // renamed only while the target is as it was; else named
  kRemerge,        // a board or the dirt: the datafile's section is applied again
};

// The new content of a file, flushed under a temporary name and renamed over
// its target once the change is committed.
struct JournalStaged {
  std::string tempPath;
  std::string target;
  StagedRole role = StagedRole::kKeepIfChanged;
  std::optional<Section> section;  // for kRemerge
  std::string beforeDigest;        // the target's digest when staged; empty when missing
  std::string stagedDigest;        // the new content's digest
  bool operator==(const JournalStaged&) const = default;
};

// A record written in place: written only while it still holds `before`.
struct JournalRecord {
  std::string path;
  std::uint64_t index = 0;
  std::string before;
  std::string after;
  bool operator==(const JournalRecord&) const = default;
};

// A mail file that an export copied, deleted only while it has that size.
struct JournalMail {
  std::string path;
  std::uint64_t size = 0;
  bool operator==(const JournalMail&) const = default;
};

struct Journal {
  JournalKind kind = JournalKind::kImport;
  std::string name;            // the datafile's name as the user typed it
  std::string datafile;        // the datafile read (import) or written (export)
  std::string datafileDigest;  // its SHA-256
  std::string datafileTemp;    // export: the new datafile, whose rename is the commit
  std::int32_t sender = -1;    // import: the datafile's sender
  std::vector<JournalAppend> appends;
  std::vector<JournalMail> mail;
  // Export: staged with the start. Import: staged files and records come
  // with the commit.
  std::vector<JournalStaged> staged;
  std::vector<JournalRecord> records;
  bool committed = false;
  bool operator==(const Journal&) const = default;
};

// The journal's file content: the first part alone, or with the commit.
std::string EncodeJournalStart(const Journal& journal);
std::string EncodeJournalCommit(const Journal& journal);

enum class JournalState { kNone, kDamaged, kFound };
struct JournalRead {
  JournalState state = JournalState::kNone;
  Journal journal;
};
// Reads the bytes of a journal file. A first part that is whole with a
// commit that was cut off while being written reads as not committed.
JournalRead DecodeJournal(std::string_view bytes);

// Writes the first part by the atomic replace, so the name only ever holds
// a whole one.
bool WriteJournalStart(FileSystem& files, const std::string& path, const Journal& journal);
// Appends the commit and flushes it: the point after which the change is
// finished, not undone.
bool WriteJournalCommit(FileSystem& files, const std::string& path, const Journal& journal);
// kNone when there is no journal file.
JournalRead ReadJournal(FileSystem& files, const std::string& path);

// The SHA-256 of a file's bytes; empty when it cannot be read.
std::string DigestOfFile(FileSystem& files, const std::string& path);

}  // namespace tavik
