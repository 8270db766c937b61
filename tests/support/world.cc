/*
 * Sets up a disposable directory tree for a test and builds the text, records and file lists that
 * tests feed in or compare against. Constructing a World moves the whole process into that tree
 * and destroying it moves back, so relative paths in between resolve there. The builders return
 * fresh values and share no state. Two of them are meant to be paired: a Snapshot taken before a
 * command and another after it go to Differences, whose empty result means nothing changed.
 */
#include "world.h"

#include <algorithm>

namespace tavik::testing {

// dir_ is declared before previous_, but creating it does not matter here: the old directory is
// read before the body changes it.
World::World() : previous_(std::filesystem::current_path()) {
  hostDir_ = dir_.path() + "host/";
  MakeDirectory(hostDir_);
  WriteFile(hostDir_ + "keza.dat", "");
  std::filesystem::current_path(dir_.path());
}

World::~World() {
  // The error_code overload keeps a failed change from throwing out of a destructor, which would
  // end the program. Members are destroyed after this body, so the process has left the tree
  // before dir_ goes.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Drop(std::vector<std::string> lines, std::size_t n) {
  // The clamp keeps the end iterator in range: dropping 5 of 3 lines erases 3 and returns an empty
  // list.
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size())));
  return lines;
}

PlayerRecord MakeCharacter(std::string_view name, std::int32_t experience) {
  PlayerRecord record;
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    // Fills the record before the fields are set, since the reverse order would wipe them. Values
    // run from 0xA0 to 0xC4 and repeat every 37 bytes, so byte 40 holds 0xA3. None is zero or
    // ASCII, which makes untouched bytes easy to spot.
    record.bytes[i] = static_cast<unsigned char>(0xA0 + i % 37);
  }
  record.SetText(0, 20, name);
  record.SetText(21, 50, "A WANDERER FROM THE NORTH");
  record.SetNumber(158, FieldType::kInt32, experience);
  record.SetNumber(227, FieldType::kInt16, 3);
  return record;
}

std::vector<std::string> SampleStats(std::string_view name) {
  // The numbers 1 to 21 are all different, so a swapped or misplaced field shows up in a
  // comparison. The line order matches StatsLinesOf.
  return {"@STATS",
          std::string(name),
          "a knight errant",
          "1 2",
          "sword",
          "armour",
          "3 4",
          "5 6",
          "7 8",
          "9 10",
          "11 12",
          "13 14",
          "15 16",
          "17 18",
          "19 20",
          "21"};
}

std::vector<std::string> SampleDatafile() {
  using Lines = std::vector<std::string>;
  const std::string attack(kSampleAttack);
  const std::string kill(kSampleKill);
  const std::string award(kSampleAward);
  return Concat(
      Concat(Lines{"     Tavik Datafile", "     --------------", "(*-  Name: TKDATA.5",
                   "(*-  Time: 01:07pm", "(*-  Date: 07/03/2026", "", "@DATABEGIN 5"},
             SampleStats("Visitor")),
      Lines{"@MAILBEGIN 1", "for one",    "@MAILEND",   "@MAILBEGIN 2", attack,      kill,
            award,          "`2Regards",  "@MAILEND",   "@MAILBEGIN 3", "for three", "@MAILEND",
            "@BARSTART",    "bar1",       "bar2",       "@BAREND",      "@LOGSTART", "news line",
            "@LOGEND",      "@DARKSTART", "dark1",      "dark2",        "@DARKEND",  "@FLOWERSTART",
            "rose",         "@FLOWEREND", "@DIRTSTART", "dirt1",        "dirt2",     "dirt3",
            "@DIRTEND",     "@DATAEND"});
}

std::vector<std::string> StatsLinesOf(const PlayerRecord& record) {
  using FT = FieldType;
  const auto n = [&](std::size_t offset, FT type) {
    return std::to_string(record.GetNumber(offset, type));
  };
  // Position carries the meaning, and offsets do not simply ascend: 119 comes before 117. For
  // MakeCharacter's default experience, the 13th line starts with "100".
  return {record.GetText(0, 20),
          record.GetText(21, 50),
          n(72, FT::kInt16) + " " + n(78, FT::kInt16),
          record.GetText(82, 20),
          record.GetText(131, 20),
          n(80, FT::kInt16) + " " + n(152, FT::kInt16),
          n(109, FT::kInt32) + " " + n(113, FT::kInt32),
          n(119, FT::kInt16) + " " + n(117, FT::kInt16),
          n(121, FT::kInt16) + " " + n(166, FT::kInt16),
          n(127, FT::kInt16) + " " + n(179, FT::kInt8),
          n(154, FT::kInt8) + " " + n(155, FT::kInt8),
          n(156, FT::kInt16) + " " + n(227, FT::kInt16),
          n(158, FT::kInt32) + " " + n(212, FT::kInt16),
          n(162, FT::kInt8) + " " + n(210, FT::kInt16),
          n(221, FT::kInt16)};
}

std::string RecordBytes(const PlayerRecord& record) {
  // The explicit length keeps zero bytes, where a plain C string would stop at the first.
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), kRecordSize);
}

PlayerRecord RecordAt(const std::string& fileBytes, std::size_t n) {
  PlayerRecord record;
  // n counts from zero. A start beyond the end of fileBytes makes substr throw std::out_of_range.
  const std::string_view bytes = std::string_view(fileBytes).substr(n * kRecordSize, kRecordSize);
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

std::vector<std::string> BoardOf(std::string_view prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(std::string(prefix) + std::to_string(i));
  return lines;
}

std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [path, content] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      out += "  " + path + " only before\n";
    } else if (found->second != content) {
      out += "  " + path + " differs\n";
    }
  }
  // Paths in both maps were settled by the first pass, so a changed file is reported once.
  for (const auto& [path, content] : after) {
    if (!before.contains(path)) out += "  " + path + " only after\n";
  }
  return out;
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // The lock files and the game's identity (made at random) are made by
    // the first command that changes files and are never deleted: they hold
    // no part of the world.
    const auto name = entry.path().filename();
    if (entry.is_regular_file() && name != "tavik.lck" && name != "tavikw.dat") {
      // Keys begin with dir as it was passed, so compare snapshots taken with the same spelling.
      // Directories themselves are not recorded.
      files[entry.path().string()] = ReadFile(entry.path().string());
    }
  }
  return files;
}

}  // namespace tavik::testing
