/*
 * Turns one gathered WorldStatus into text in two separate ways, without opening files or asking
 * the clock: ages are counted from the `now` stored in the status. StatusLines puts this world's
 * lines first, then the folder's rows if a folder was assessed, then the needs wrapped to the
 * table's width. StatusJson passes the same data through one JsonWriter, whose calls must follow
 * the nesting: a key before its value, and an End for each Begin. A participant's unknown
 * character becomes a dash in the table and null in JSON.
 */
#include "round/status_view.h"

#include "hostdata/world_identity.h"
#include "round/exchange_folder.h"
#include "round/json_writer.h"

namespace tavik {
namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// The participants' columns and their widths; the last takes what is left.
constexpr std::size_t kNumberWidth = 2;
constexpr std::size_t kCharacterWidth = 20;  // a character's name is at most 20 characters
constexpr std::size_t kWorldWidth = 8;
constexpr std::size_t kNewestWidth = 10;
constexpr std::size_t kAgeWidth = 4;
constexpr std::size_t kWaitWidth = 4;
constexpr std::string_view kGap = "  ";
// Where the values of this world's lines start.
constexpr std::size_t kLabelWidth = 12;

// Exactly `width` characters: a longer text loses its end, a shorter one is filled with blanks, so
// the columns after it stay in place.
std::string Left(std::string_view text, std::size_t width) {
  std::string cell(text.substr(0, width));
  cell.resize(width, ' ');
  return cell;
}

// Cutting comes first, so that the unsigned subtraction below cannot wrap around when the text is
// wider than the column.
std::string Right(std::string_view text, std::size_t width) {
  const std::string_view cut = text.substr(0, width);
  return std::string(width - cut.size(), ' ') + std::string(cut);
}

// Values start after 2 + 12 = 14 columns. An empty label leaves those blank, which is how
// continuation lines line up under the first; trailing blanks go, for instance when the value is
// empty.
std::string Labelled(std::string_view label, std::string_view value) {
  std::string line = "  " + Left(label, kLabelWidth) + std::string(value);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string Bytes(std::uint64_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The words of `text` on lines of at most kTableWidth columns, the first
// indented by two blanks and the others by four.
void AddWrapped(std::vector<std::string>& lines, std::string_view text) {
  constexpr std::size_t kTableWidth = 80;
  std::string line = "  ";
  bool empty = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // The last word has no blank after it: find gives npos, substr then takes all that is left,
    // and the whole rest is removed, which ends the loop.
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    // A line of 75 columns still takes a word of 4 (75 + 1 + 4 = 80), while one of 5 starts the
    // next line. `empty` keeps a word too long for any line from pushing out a line of mere
    // indentation; such a word stands alone, uncut.
    if (!empty && line.size() + 1 + word.size() > kTableWidth) {
      lines.push_back(line);
      line = "    ";
      empty = true;
    }
    if (!empty) line += ' ';
    line.append(word);
    empty = false;
  }
  lines.push_back(line);
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// A damaged journal leaves the switch and gets the text at the end. With no default label,
// compilers that check enum switches can point out a state added later.
std::string JournalText(const OwnStatus& own) {
  switch (own.journal) {
    case JournalShown::kNone:
      return "none";
    case JournalShown::kImport:
      return "an import" + (own.journalName.empty() ? "" : " of " + own.journalName) +
             ", in progress or cut short";
    case JournalShown::kExport:
      return "an export, in progress or cut short";
    case JournalShown::kRound:
      return "an exchange round, in progress or cut short";
    case JournalShown::kSent:
      return "mail sent, not deleted yet";
    case JournalShown::kDamaged:
      break;
  }
  return "cannot be read";
}

// A list of files, the first on the labelled line and each after it on a
// line of its own below.
void AddFiles(std::vector<std::string>& lines, std::string_view label,
              const std::vector<SizedFile>& files, std::string_view none) {
  // An empty `none` means that no line at all is written for an empty list: the journal's sent
  // mail uses this, while the player mail says "none".
  if (files.empty() && !none.empty()) lines.push_back(Labelled(label, none));
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Names are filled to 12 columns, the length of a full 8.3 name, so the sizes stand below each
    // other.
    lines.push_back(Labelled(i == 0 ? label : "", Left(files[i].name, 12) + Bytes(files[i].size)));
  }
}

void AddOwnLines(std::vector<std::string>& lines, const OwnStatus& own) {
  lines.push_back("This world");
  std::string player = own.number < 0 ? "none" : std::to_string(own.number);
  if (!own.character.empty()) player += "  " + own.character;
  lines.push_back(Labelled("Player", player));
  // The day is shown only with a game directory, since without one there is no game it could
  // belong to.
  lines.push_back(Labelled(
      "Game",
      own.gameDir + (own.gameDir == kNoHostDir ? "" : ", day " + std::to_string(own.gameDay))));
  lines.push_back(Labelled("World", own.world.empty() ? "none yet" : ShortWorld(own.world)));
  lines.push_back(Labelled("Journal", JournalText(own)));
  // The empty label places sent mail directly below the journal's line, which it explains. In
  // other journal states the list is empty and nothing is added.
  AddFiles(lines, "", own.sentMail, "");
  lines.push_back(Labelled(
      "TKDATA.OUT", own.datafile ? Bytes(own.datafile->size) + ", waiting to be sent" : "none"));
  AddFiles(lines, "Mail", own.mail, "none");
}

std::string SeenText(const ParticipantStatus& row, std::int64_t now) {
  if (row.own) return "you";
  switch (row.seen) {
    case Seen::kNothing:
      return "-";
    case Seen::kUnknown:
      return "?";
    case Seen::kNewest:
      return "yes";
    case Seen::kOlder:
      break;
  }
  // AssessFolder sets unseenSince whenever it sets kOlder; if it were missing, the age would come
  // out as "0m" instead of reading an empty optional.
  return "no, " + AgeText(now - row.unseenSince.value_or(now));
}

std::string Row(std::string_view number, std::string_view character, std::string_view world,
                std::string_view newest, std::string_view age, std::string_view wait,
                std::string_view seen) {
  std::string line = std::string(kGap) + Right(number, kNumberWidth);
  // Each cell brings its own gap. The number ends at column 4, and the five fixed cells add 22 +
  // 10 + 12 + 6 + 6 = 56, so with one more gap the last cell starts after 62 columns and has 18
  // left of 80. Widening a column takes from these 18.
  for (const std::string& cell :
       {Left(character, kCharacterWidth), Left(world, kWorldWidth), Left(newest, kNewestWidth),
        Right(age, kAgeWidth), Right(wait, kWaitWidth), std::string(seen)}) {
    line.append(kGap).append(cell);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void AddFolderLines(std::vector<std::string>& lines, const FolderStatus& folder, std::int64_t now) {
  lines.push_back("Folder " + folder.path);
  lines.push_back(Row("No", "Character", "World", "Newest", "Age", "Wait", "Seen mine"));
  // Refused names are collected over all rows and printed below them, so that they do not break up
  // the table.
  std::vector<std::string> refused;
  for (const ParticipantStatus& row : folder.participants) {
    std::string seen = SeenText(row, now);
    // The mark follows the same two conditions under which NeedsOfUser writes a sentence about a
    // participant; change them together, or a marked row will lack its explanation.
    if (row.stale || row.worlds.size() > 1) seen += "  !";
    lines.push_back(Row(std::to_string(row.number), OrDash(row.character),
                        row.world.empty() ? "-" : ShortWorld(row.world),
                        row.newest ? row.newest->name : "-",
                        row.newest ? AgeText(now - row.newest->modified) : "-",
                        row.own ? "" : std::to_string(row.waiting), seen));
    refused.insert(refused.end(), row.refused.begin(), row.refused.end());
  }
  for (const std::string& name : refused) lines.push_back("  Refused by the round: " + name);
  lines.push_back("  Free names: " + std::to_string(folder.freeNames) + " of " +
                  std::to_string(kPublishedNames));
}

// The key is written even when the text is empty, with null as its value, so scripts find the same
// keys whatever is known.
void OptionalString(JsonWriter& json, std::string_view key, const std::string& text) {
  json.Key(key);
  if (text.empty()) {
    json.Null();
  } else {
    json.String(text);
  }
}

void FileArray(JsonWriter& json, std::string_view key, const std::vector<SizedFile>& files) {
  json.Key(key);
  json.BeginArray();
  for (const SizedFile& file : files) {
    json.BeginObject();
    json.Key("name");
    json.String(file.name);
    json.Key("size");
    json.Number(static_cast<std::int64_t>(file.size));
    json.EndObject();
  }
  json.EndArray();
}

void StringArray(JsonWriter& json, std::string_view key, const std::vector<std::string>& texts) {
  json.Key(key);
  json.BeginArray();
  for (const std::string& text : texts) json.String(text);
  json.EndArray();
}

// These words, like those of SeenWord, are what scripts compare against; they are kept apart from
// the table's wording so that the latter can change freely.
std::string_view JournalWord(JournalShown journal) {
  switch (journal) {
    case JournalShown::kNone:
      return "none";
    case JournalShown::kImport:
      return "import";
    case JournalShown::kExport:
      return "export";
    case JournalShown::kRound:
      return "round";
    case JournalShown::kSent:
      return "sent";
    case JournalShown::kDamaged:
      break;
  }
  return "damaged";
}

std::string_view SeenWord(Seen seen) {
  switch (seen) {
    case Seen::kNothing:
      return "nothing";
    case Seen::kUnknown:
      return "unknown";
    case Seen::kNewest:
      return "yes";
    case Seen::kOlder:
      break;
  }
  return "no";
}

void OwnJson(JsonWriter& json, const OwnStatus& own) {
  json.Key("world");
  json.BeginObject();
  json.Key("number");
  // A negative number means not set and must not reach scripts as if it were a player.
  if (own.number < 0) {
    json.Null();
  } else {
    json.Number(own.number);
  }
  OptionalString(json, "character", own.character);
  OptionalString(json, "gameDirectory", own.gameDir == kNoHostDir ? "" : own.gameDir);
  json.Key("gameDay");
  // Unlike the table, this gives the day even when gameDirectory is null, so a reader has to look
  // at both.
  json.Number(own.gameDay);
  OptionalString(json, "identity", own.world);
  json.Key("journal");
  json.BeginObject();
  json.Key("state");
  json.String(JournalWord(own.journal));
  // Only an import fills journalName, so this is null in every other state.
  OptionalString(json, "datafile", own.journalName);
  FileArray(json, "sentMail", own.sentMail);
  json.EndObject();
  json.Key("datafile");
  if (own.datafile) {
    json.BeginObject();
    json.Key("name");
    json.String(own.datafile->name);
    json.Key("size");
    json.Number(static_cast<std::int64_t>(own.datafile->size));
    json.EndObject();
  } else {
    json.Null();
  }
  FileArray(json, "mail", own.mail);
  json.EndObject();
}

void ParticipantJson(JsonWriter& json, const ParticipantStatus& row, std::int64_t now) {
  json.BeginObject();
  json.Key("number");
  json.Number(row.number);
  json.Key("you");
  json.Bool(row.own);
  OptionalString(json, "character", row.character);
  OptionalString(json, "world", row.world);
  StringArray(json, "worlds", row.worlds);
  json.Key("newest");
  if (row.newest) {
    json.BeginObject();
    json.Key("name");
    json.String(row.newest->name);
    json.Key("modified");
    json.Number(row.newest->modified);
    json.Key("ageSeconds");
    // Not clamped: a file dated 30 seconds ahead of `now` gives -30 here, where the table shows
    // "0m".
    json.Number(now - row.newest->modified);
    json.EndObject();
  } else {
    json.Null();
  }
  // The own row has nothing waiting and nothing to see.
  json.Key("waiting");
  if (row.own) {
    json.Null();
  } else {
    json.Number(row.waiting);
  }
  StringArray(json, "refused", row.refused);
  json.Key("seen");
  // JudgeSeen is not run for the own row, whose `seen` therefore keeps its default, kUnknown;
  // writing it out would wrongly say "unknown".
  if (row.own) {
    json.Null();
  } else {
    json.String(SeenWord(row.seen));
  }
  OptionalString(json, "seenDatafile", row.seenName);
  json.Key("unseenSeconds");
  // Set only when an own datafile is still unseen, so null goes with every `seen` value but "no".
  if (row.unseenSince) {
    json.Number(now - *row.unseenSince);
  } else {
    json.Null();
  }
  json.Key("stale");
  json.Bool(row.stale);
  json.EndObject();
}

}  // namespace

// Ages are rounded down, and hours run on to two days: 3599 seconds give "59m", 100000 give "27h"
// and 172800 give "2d". That keeps the text within the age column's four characters up to "999d".
std::string AgeText(std::int64_t seconds) {
  if (seconds < kHour) return std::to_string(seconds < 0 ? 0 : seconds / kMinute) + "m";
  if (seconds < 2 * kDay) return std::to_string(seconds / kHour) + "h";
  return std::to_string(seconds / kDay) + "d";
}

std::vector<std::string> StatusLines(const WorldStatus& status,
                                     const std::vector<std::string>& needs) {
  std::vector<std::string> lines;
  AddOwnLines(lines, status.own);
  if (status.folder) {
    // An empty line sets each further block apart; it is added only together with its block, so
    // the table never ends in a blank line.
    lines.emplace_back();
    AddFolderLines(lines, *status.folder, status.now);
  }
  if (!needs.empty()) {
    lines.emplace_back();
    lines.push_back("Needs you");
    for (const std::string& need : needs) AddWrapped(lines, need);
  }
  return lines;
}

std::string StatusJson(const WorldStatus& status, const std::vector<std::string>& needs) {
  JsonWriter json;
  json.BeginObject();
  json.Key("now");
  json.Number(status.now);
  OwnJson(json, status.own);
  json.Key("folder");
  // Null both when no folder was given and when it could not be listed; folderUnreadable below
  // tells the two apart.
  if (status.folder) {
    json.BeginObject();
    json.Key("path");
    json.String(status.folder->path);
    json.Key("freeNames");
    json.Number(status.folder->freeNames);
    json.Key("participants");
    json.BeginArray();
    for (const ParticipantStatus& row : status.folder->participants) {
      ParticipantJson(json, row, status.now);
    }
    json.EndArray();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("folderUnreadable");
  json.Bool(status.folderUnlisted);
  std::vector<std::string> unread;
  // Only the files are named here; the full failure texts are written by RunStatus after the JSON.
  for (const Status& failure : status.unread) unread.push_back(failure.File());
  StringArray(json, "unreadable", unread);
  StringArray(json, "needsYou", needs);
  json.EndObject();
  return json.Text();
}

}  // namespace tavik
