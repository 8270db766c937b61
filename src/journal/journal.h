// TAVIKJ.DAT in the working directory: the description of one change to the
// world (an import or an export) that is in progress, written before the
// change can no longer be simply forgotten, so that a run cut short (a kill,
// a power cut) is finished or undone when Tavik starts again.
//
// The file is lines of blank-separated words, each line ended by LF. Texts
// (paths, names, tails, record images, digests) are written in lower-case
// hexadecimal, or "-" for the empty text, so that any byte reads back
// exactly; numbers are unsigned decimal.
//
//   TAVIKJ 1 KIND                        KIND: import, export, round or sent
//   name NAME                            the datafile's name as the user gave it
//   datafile PATH DIGEST TEMP SENDER     the datafile read or written, the
//                                        SHA-256 of its bytes (an earlier
//                                        version's import), an old
//                                        export's temporary name, the sender
//                                        (0..9, or - for none)
//   identity SIZE DEVICE INODE MODIFIED  the import's datafile as it was
//                                        when the import began reading it
//   part NAME SENDER OFFSET LENGTH       a round: one of the datafiles it
//                                        imports, held in the datafile
//                                        named above (the round's private
//                                        copy) from OFFSET for LENGTH bytes,
//                                        NAME as the folder lists it
//   append PATH CREATED START TAIL       a file appended to in place:
//                                        CREATED 1 when the change made it,
//                                        its old bytes from START on
//   sent PATH SIZE                       mail an earlier export carried but
//                                        could not delete, carried on by
//                                        every journal until it is deleted
//   keep                                 the import's datafile is not to be
//                                        deleted (a shared folder's file)
//   temp PATH                            a temporary file the change writes
//                                        into where no sweep looks (a shared
//                                        folder), removed if it is undone
//   check SHA256                         end of the first part
//   stage TEMP TARGET ROLE SECTION BEFORE STAGED
//                                        a new content flushed under TEMP,
//                                        to be renamed over TARGET; ROLE is
//                                        keep, remerge, replace or new; SECTION
//                                        the datafile section a remerge
//                                        takes again, or -; BEFORE and
//                                        STAGED the digests of TARGET as it
//                                        was and of the new content
//   record PATH INDEX BEFORE AFTER       a PLAYER.DAT record written in place
//   mail PATH SIZE                       a file to delete once the change is
//                                        durable, only while it has SIZE bytes
//   commit SHA256                        the commit
//
// Each SHA256 is the digest of every byte of the file before its line, so a
// part that was cut short or damaged is known for what it is.
//
// The first part names what the change alters in place before it commits
// (the appends), as it stood; it is written whole by the atomic replace
// before the first such byte. The commit part names what is still to be done
// once every new byte is on disk: the staged files, the records, the deletes.
// The commit line, on disk, is the one point of no return, for an import and
// an export alike: before it the change is undone, after it finished. A
// change with nothing in place (an export) writes both parts at once.
//
// A "sent" journal holds nothing but sent lines: what is left of a change
// whose every step was done but some deletes of the mail an export carried.
// Nothing waits for it; the next export tries the deletes again and leaves
// that mail out while it is as it was sent.
//
// doc/journal.md tells the whole protocol: the order of the flushes, and
// what recovery does in each state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_segment.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tavik {

inline constexpr std::string_view kJournalFileName = "tavikj.dat";

// kRound: an exchange round, which publishes its datafile and imports the
// others' in one change.
enum class JournalKind { kImport, kExport, kRound, kSent };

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

// How a staged file is put in place after the commit when its target is no
// longer as it was when it was staged (the game may have run in between).
enum class StagedRole {
  kKeepIfChanged,  // renamed only while the target is as it was; else named
  kRemerge,        // a board or the dirt: the datafile's section is applied again
  kReplace,        // renamed over whatever the target holds (a datafile being written)
  kNewName,        // renamed to a name nothing has yet, or the next free one (a datafile
                   // published in a shared folder, where another may take the name)
};

// The new content of a file, flushed under a temporary name and renamed over
// its target once the change is committed.
struct JournalStaged {
  std::string tempPath;
  std::string target;
  StagedRole role = StagedRole::kKeepIfChanged;
  std::string section;       // kRemerge: the start keyword of the section merged into it
  std::string beforeDigest;  // the target's digest when staged; empty when missing or not taken
  std::string stagedDigest;  // the new content's digest; empty when not taken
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

// Which file a name led to, and as it stood: how a recovery knows the
// import's datafile again without reading it whole. The import reads the
// file once and changes nothing in it, so the identity holds until it is
// deleted.
struct FileIdentity {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const FileStatus& status);

// One of the datafiles a round imports: a stretch of its private copy.
struct JournalPart {
  std::string name;  // as the shared folder lists it
  std::int32_t sender = -1;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const JournalPart&) const = default;
};

struct Journal {
  JournalKind kind = JournalKind::kImport;
  std::string name;            // the datafile's name as the user typed it
  std::string datafile;        // the datafile read (import) or written (export)
  std::string datafileDigest;  // an earlier version's import: its SHA-256, to know it again
  std::optional<FileIdentity> datafileIdentity;  // import: how recovery knows it again
  std::string datafileTemp;                      // only in an export journal of an earlier version
  std::int32_t sender = -1;                      // import: the datafile's sender
  bool keepDatafile = false;                     // import: the datafile stays where it is
  std::vector<JournalPart> parts;                // round: the datafiles `datafile` holds, in order
  std::vector<JournalAppend> appends;
  std::vector<JournalMail> sent;  // mail sent before and not deleted yet
  std::vector<std::string> temps;
  std::vector<JournalStaged> staged;
  std::vector<JournalRecord> records;
  std::vector<JournalMail> mail;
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
// commit that was cut off while being written reads as not committed, and
// then without what the commit part named.
JournalRead DecodeJournal(std::string_view bytes);

// Writes the first part by the atomic replace, so the name only ever holds
// a whole one.
Status WriteJournalStart(FileSystem& files, const std::string& path, const Journal& journal);
// Appends the commit to the first part and flushes it.
Status WriteJournalCommit(FileSystem& files, const std::string& path, const Journal& journal);
// Writes both parts at once by the atomic replace.
Status WriteWholeJournal(FileSystem& files, const std::string& path, const Journal& journal);
// kNone when there is no journal file.
JournalRead ReadJournal(FileSystem& files, const std::string& path);

// Whether the import's datafile is still the file the journal names: by its
// identity, or by its digest for a journal of an earlier version.
bool DatafileAsJournalled(FileSystem& files, const Journal& journal);

// The SHA-256 of a stretch of a file (nullopt: all of it); nullopt when it
// cannot be read to its end.
std::optional<std::string> DigestOfStretch(FileSystem& files, const std::string& path,
                                           const std::optional<FileStretch>& stretch);

// The SHA-256 of a file's bytes; empty when the file is missing, nullopt
// when it is there but cannot be read.
std::optional<std::string> DigestOfFile(FileSystem& files, const std::string& path);

}  // namespace tavik
