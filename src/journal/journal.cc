/*
 * Turns a Journal into the bytes of the journal file and back, and writes, commits and reads that
 * file through FileSystem. Encoding builds the text line by line and closes each part with the
 * digest of everything before it. Decoding walks the same lines, rebuilds each closing line to
 * compare it, and ends as damaged or found, committed or not. A change written in two steps needs
 * WriteJournalStart first and WriteJournalCommit after it, since the commit is added behind the
 * bytes already there. The digest functions at the end tell whether a file still holds what it
 * held.
 */
#include "journal/journal.h"

#include <algorithm>
#include <charconv>

#include "console/text.h"
#include "platform/sha256.h"

namespace tavik {
namespace {

// Every line is a keyword and words; texts are written in hexadecimal so
// that any byte, blank or line end in a name or a tail reads back exactly.
constexpr std::string_view kMagic = "TAVIKJ 1";
// DecodeJournal handles these two words itself, before ReadEntry sees a line, because checking
// them needs all the bytes that come before.
constexpr std::string_view kCheckWord = "check";
constexpr std::string_view kCommitWord = "commit";
constexpr std::string_view kNoText = "-";
// The sender's number that stands for "-" while a line is read.
constexpr std::uint64_t kNoSender = ~std::uint64_t{0};

// The bytes "A" and LF become "410a". The empty text needs a mark of its own, since ReadEntry
// knows a line by its count of words and an empty word could not be counted.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (bytes.empty()) return std::string(kNoText);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kDigits
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The inverse of Hex. An odd number of digits or a character that is no hexadecimal digit gives
// nullopt, which makes the whole line unreadable to ReadEntry.
std::optional<std::string> Unhex(std::string_view hex) {
  if (hex == kNoText) return std::string();
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // The end must be compared too: for "4g" from_chars succeeds after the "4" alone, and only its
    // end shows that the second character was not taken.
    if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

// The whole word must be decimal digits that fit 64 bits: "12x", "-1", an empty word and a number
// too large all give nullopt.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Words are joined by one blank and not escaped, so a caller passes only words without blanks or
// line ends; free text goes through Hex first.
std::string Line(std::initializer_list<std::string> words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line + '\n';
}

// The words the journal writes for an enumeration's values, one table each.
template <typename Value>
struct Word {
  Value value;
  std::string_view text;
};

// Both directions use these tables, through TextOf and ValueOf, so a text changed here makes
// journals already on disk read as damaged.
constexpr Word<JournalKind> kKindWords[] = {{JournalKind::kImport, "import"},
                                            {JournalKind::kExport, "export"},
                                            {JournalKind::kRound, "round"},
                                            {JournalKind::kSent, "sent"}};
constexpr Word<StagedRole> kRoleWords[] = {{StagedRole::kKeepIfChanged, "keep"},
                                           {StagedRole::kRemerge, "remerge"},
                                           {StagedRole::kReplace, "replace"},
                                           {StagedRole::kNewName, "new"}};

// A value without a row is written as "-", which no table holds, so ValueOf refuses it when the
// line is read again.
template <typename Value, std::size_t n>
std::string TextOf(const Word<Value> (&words)[n], Value value) {
  for (const Word<Value>& word : words) {
    if (word.value == value) return std::string(word.text);
  }
  return std::string(kNoText);
}

template <typename Value, std::size_t n>
std::optional<Value> ValueOf(const Word<Value> (&words)[n], std::string_view text) {
  for (const Word<Value>& word : words) {
    if (word.text == text) return word.value;
  }
  return std::nullopt;
}

// A section's keyword is a word of its own, never empty.
std::string SectionText(const std::string& section) {
  // The section goes into the line as it is, not in hexadecimal, so it must hold no blank.
  return section.empty() ? std::string(kNoText) : section;
}

// The order of these words is the one the "stage" branch of ReadEntry takes by index; the two have
// to change together.
std::string StagedLine(const JournalStaged& staged) {
  return Line({"stage", Hex(staged.tempPath), Hex(staged.target), TextOf(kRoleWords, staged.role),
               SectionText(staged.section), Hex(staged.beforeDigest), Hex(staged.stagedDigest)});
}

// The digest covers `before` alone and not the line being made, so a reader can make the same line
// again from the bytes in front of it.
std::string CheckLine(std::string_view word, std::string_view before) {
  Sha256 digest;
  digest.Update(before);
  return Line({std::string(word), digest.HexDigest()});
}

// Reads one entry line into the journal; false when it is not one.
bool ReadEntry(const std::vector<std::string_view>& w, Journal& journal) {
  // A line counts only when its keyword and its exact number of words both fit a branch below.
  // Anything else falls through to false, and DecodeJournal then calls the whole journal damaged.
  if (w.empty()) return false;
  const std::string_view key = w[0];
  if (key == "name" && w.size() == 2) {
    auto name = Unhex(w[1]);
    if (!name) return false;
    journal.name = *name;
    return true;
  }
  if (key == "datafile" && w.size() == 5) {
    auto path = Unhex(w[1]);
    auto digest = Unhex(w[2]);
    auto temp = Unhex(w[3]);
    // "-" passes the range check as kNoSender and is stored as -1; "7" is stored as 7; "12" is
    // refused.
    auto sender = w[4] == kNoText ? std::optional<std::uint64_t>(kNoSender) : Number(w[4]);
    if (!path || !digest || !temp || !sender || (*sender > 9 && *sender != kNoSender)) {
      return false;
    }
    journal.sender = *sender == kNoSender ? -1 : static_cast<std::int32_t>(*sender);
    journal.datafile = *path;
    journal.datafileDigest = *digest;
    journal.datafileTemp = *temp;
    return true;
  }
  if (key == "identity" && w.size() == 5) {
    auto size = Number(w[1]);
    auto device = Number(w[2]);
    auto inode = Number(w[3]);
    auto modified = Number(w[4]);
    if (!size || !device || !inode || !modified) return false;
    journal.datafileIdentity =
        FileIdentity{*size, *device, *inode, static_cast<std::int64_t>(*modified)};
    return true;
  }
  if (key == "part" && w.size() == 5) {
    auto name = Unhex(w[1]);
    auto sender = Number(w[2]);
    auto offset = Number(w[3]);
    auto length = Number(w[4]);
    if (!name || !sender || *sender > 9 || !offset || !length) return false;
    journal.parts.push_back({*name, static_cast<std::int32_t>(*sender), *offset, *length});
    return true;
  }
  if (key == "append" && w.size() == 5) {
    auto path = Unhex(w[1]);
    auto start = Number(w[3]);
    auto tail = Unhex(w[4]);
    // The flag has just two spellings, so any other word is refused instead of being taken as "not
    // created".
    if (!path || !start || !tail || (w[2] != "0" && w[2] != "1")) return false;
    journal.appends.push_back({*path, w[2] == "1", *start, *tail});
    return true;
  }
  if (key == "keep" && w.size() == 1) {
    journal.keepDatafile = true;
    return true;
  }
  if (key == "temp" && w.size() == 2) {
    auto path = Unhex(w[1]);
    if (!path) return false;
    journal.temps.push_back(*path);
    return true;
  }
  if ((key == "mail" || key == "sent") && w.size() == 3) {
    auto path = Unhex(w[1]);
    auto size = Number(w[2]);
    if (!path || !size) return false;
    (key == "mail" ? journal.mail : journal.sent).push_back({*path, *size});
    return true;
  }
  if (key == "stage" && w.size() == 7) {
    auto temp = Unhex(w[1]);
    auto target = Unhex(w[2]);
    auto before = Unhex(w[5]);
    auto staged = Unhex(w[6]);
    const auto role = ValueOf(kRoleWords, w[3]);
    if (!temp || !target || !before || !staged || !role) return false;
    const std::string section = w[4] == kNoText ? std::string() : std::string(w[4]);
    journal.staged.push_back({*temp, *target, *role, section, *before, *staged});
    return true;
  }
  if (key == "record" && w.size() == 5) {
    auto path = Unhex(w[1]);
    auto index = Number(w[2]);
    auto before = Unhex(w[3]);
    auto after = Unhex(w[4]);
    if (!path || !index || !before || !after) return false;
    journal.records.push_back({*path, *index, *before, *after});
    return true;
  }
  return false;
}

}  // namespace

// The same journal must give the same bytes each time: WriteJournalCommit encodes this part again
// to find where the commit starts.
std::string EncodeJournalStart(const Journal& journal) {
  std::string out = Line({std::string(kMagic), TextOf(kKindWords, journal.kind)});
  out += Line({"name", Hex(journal.name)});
  out += Line({"datafile", Hex(journal.datafile), Hex(journal.datafileDigest),
               Hex(journal.datafileTemp),
               journal.sender < 0 ? std::string(kNoText) : std::to_string(journal.sender)});
  if (const auto& identity = journal.datafileIdentity) {
    // A time before the epoch is written as 0, because Number reads no minus sign. IdentityOf cuts
    // it off the same way, so the two still compare equal.
    out += Line({"identity", std::to_string(identity->size), std::to_string(identity->device),
                 std::to_string(identity->inode),
                 std::to_string(
                     static_cast<std::uint64_t>(std::max<std::int64_t>(0, identity->modified)))});
  }
  for (const JournalPart& part : journal.parts) {
    out += Line({"part", Hex(part.name), std::to_string(part.sender), std::to_string(part.offset),
                 std::to_string(part.length)});
  }
  for (const JournalAppend& append : journal.appends) {
    out += Line({"append", Hex(append.path), append.created ? "1" : "0",
                 std::to_string(append.start), Hex(append.tail)});
  }
  if (journal.keepDatafile) out += Line({"keep"});
  for (const JournalMail& mail : journal.sent) {
    out += Line({"sent", Hex(mail.path), std::to_string(mail.size)});
  }
  for (const std::string& temp : journal.temps) out += Line({"temp", Hex(temp)});
  return out + CheckLine(kCheckWord, out);
}

// The result begins with exactly the bytes of EncodeJournalStart, its check line included, and the
// commit's digest covers those as well.
std::string EncodeJournalCommit(const Journal& journal) {
  std::string out = EncodeJournalStart(journal);
  for (const JournalStaged& staged : journal.staged) out += StagedLine(staged);
  for (const JournalRecord& record : journal.records) {
    out += Line({"record", Hex(record.path), std::to_string(record.index), Hex(record.before),
                 Hex(record.after)});
  }
  for (const JournalMail& mail : journal.mail) {
    out += Line({"mail", Hex(mail.path), std::to_string(mail.size)});
  }
  return out + CheckLine(kCommitWord, out);
}

JournalRead DecodeJournal(std::string_view bytes) {
  JournalRead read;
  // Damaged is the answer until the end is reached, so each early return below reports it. The
  // journal may then be half filled; its fields count only with kFound.
  read.state = JournalState::kDamaged;
  Journal& journal = read.journal;
  std::size_t position = 0;
  bool checked = false;
  bool first = true;
  while (position < bytes.size()) {
    const auto end = bytes.find('\n', position);
    // A line without its line end was being written when the run stopped:
    // only a commit can be cut so, since the first part is put in place
    // whole.
    if (end == std::string_view::npos) break;
    const std::string_view line = bytes.substr(position, end - position);
    const std::vector<std::string_view> words = SplitAtBlanks(line);
    if (first) {
      const auto kind = words.size() == 3 ? ValueOf(kKindWords, words[2]) : std::nullopt;
      // The magic holds a blank and is two words once split, so it is compared with the line
      // itself and the kind is the third word, as in "TAVIKJ 1 import".
      if (line.substr(0, kMagic.size()) != kMagic || !kind) return read;
      journal.kind = *kind;
      first = false;
    } else if (!words.empty() && (words[0] == kCheckWord || words[0] == kCommitWord)) {
      const bool commit = words[0] == kCommitWord;
      // A check line is accepted only while `checked` is false and a commit line only once it is
      // true, which refuses a second check and a commit without one. The line is then built anew
      // from the bytes before it and must match in full.
      if (commit != checked ||
          CheckLine(words[0], bytes.substr(0, position)) != std::string(line) + '\n') {
        return read;
      }
      if (commit) {
        journal.committed = true;
        // Nothing may follow a commit, not even a line that would read well by itself.
        if (end + 1 != bytes.size()) return read;
      }
      checked = true;
    } else if (!ReadEntry(words, journal)) {
      return read;
    }
    position = end + 1;
  }
  // Without an accepted check line the first part is not known to be whole; an empty file ends
  // here too.
  if (!checked) return read;
  // What an unfinished commit named is not to be trusted. (An export journal
  // of an earlier version named everything in its first part, and its
  // datafile's rename was its commit.)
  if (!journal.committed && journal.datafileTemp.empty()) {
    journal.records.clear();
    journal.staged.clear();
    journal.mail.clear();
  }
  read.state = JournalState::kFound;
  return read;
}

namespace {

// The name changes hands only at Commit, so a failure in any step before it leaves the former
// content of `path`. The status names the journal by kJournalFileName, not by its path.
Status ReplaceJournal(FileSystem& files, const std::string& path, std::string_view content) {
  auto file = files.BeginReplace(path);
  if (file && file->Append(content) && file->Commit()) return {};
  return Status::Failed(FileOperation::kWriting, kJournalFileName, files.LastFailure());
}

}  // namespace

Status WriteJournalStart(FileSystem& files, const std::string& path, const Journal& journal) {
  return ReplaceJournal(files, path, EncodeJournalStart(journal));
}

Status WriteWholeJournal(FileSystem& files, const std::string& path, const Journal& journal) {
  return ReplaceJournal(files, path, EncodeJournalCommit(journal));
}

// Needs the file as WriteJournalStart left it and the same first-part fields in `journal` since
// then. Only the bytes beyond the first part are written.
Status WriteJournalCommit(FileSystem& files, const std::string& path, const Journal& journal) {
  Status unwritten = Status::Failed(FileOperation::kWriting, kJournalFileName);
  auto file = files.OpenForUpdate(path);
  if (!file) return unwritten;
  const std::string start = EncodeJournalStart(journal);
  const std::string whole = EncodeJournalCommit(journal);
  const auto size = file->Size();
  // With a first part of 400 bytes the file must have exactly 400, and the commit goes in at
  // offset 400. A file already committed is longer and is refused.
  if (!size || *size != start.size()) return unwritten;
  // Success is reported only after Sync, because the caller may go on to steps that cannot be
  // undone once the commit is on disk.
  if (!file->WriteAt(start.size(), std::string_view(whole).substr(start.size())) || !file->Sync()) {
    return unwritten;
  }
  return {};
}

JournalRead ReadJournal(FileSystem& files, const std::string& path) {
  auto file = files.OpenForReading(path);
  if (!file) {
    // A journal that is there but will not open is kept as damaged.
    return {files.Stat(path) ? JournalState::kDamaged : JournalState::kNone, {}};
  }
  std::string bytes;
  const auto keep = [&bytes](std::string_view piece) {
    bytes += piece;
    return true;
  };
  // Bytes from a read that broke off must not be decoded: they could look like a commit cut short,
  // and a committed change would pass for an uncommitted one.
  if (ReadEveryPiece(*file, keep) != PiecesRead::kToTheEnd) {
    return {JournalState::kDamaged, {}};
  }
  return DecodeJournal(bytes);
}

FileIdentity IdentityOf(const FileStatus& status) {
  return {status.size, status.device, status.inode, std::max<std::int64_t>(0, status.modified)};
}

// An identity, when there is one, decides alone and the file is not opened. Otherwise the whole
// file is hashed, and one that cannot be read counts as not the same.
bool DatafileAsJournalled(FileSystem& files, const Journal& journal) {
  if (journal.datafileIdentity) {
    const auto status = files.Stat(journal.datafile);
    return status && status->regular && IdentityOf(*status) == *journal.datafileIdentity;
  }
  const auto digest = DigestOfFile(files, journal.datafile);
  return digest && *digest == journal.datafileDigest;
}

namespace {

// The SHA-256 of everything left in `file`; nullopt when a read fails.
std::optional<std::string> DigestOfRest(SequentialFile& file) {
  Sha256 digest;
  const auto hash = [&digest](std::string_view piece) {
    digest.Update(piece);
    return true;
  };
  if (ReadEveryPiece(file, hash) != PiecesRead::kToTheEnd) return std::nullopt;
  return digest.HexDigest();
}

}  // namespace

// A file that cannot be opened gives nullopt here even when it is missing, unlike in DigestOfFile.
std::optional<std::string> DigestOfStretch(FileSystem& files, const std::string& path,
                                           const std::optional<FileStretch>& stretch) {
  auto file = OpenStretch(files, path, stretch);
  if (!file) return std::nullopt;
  return DigestOfRest(*file);
}

std::optional<std::string> DigestOfFile(FileSystem& files, const std::string& path) {
  auto file = files.OpenForReading(path);
  if (!file) {
    // A failed open alone does not tell a missing file from an unreadable one; Stat does. The
    // empty text is never a real digest, so callers can tell the cases apart.
    if (!files.Stat(path)) return std::string();
    return std::nullopt;
  }
  return DigestOfRest(*file);
}

}  // namespace tavik
