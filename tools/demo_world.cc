// Makes a small two-player world to try Tavik in: for each participant a
// host directory with the game's files (an invented character, full boards,
// news, a garden, dirt, seed files and some mail for the other) and a
// working directory whose TAVIK.DAT names the player number and the host
// directory.
//
//   tavik-demo-world DIR           makes the world
//   tavik-demo-world DIR brenna    plays a day of the game in Brenna's host
//                                  directory: a new entry on each bar, two
//                                  new garden lines and a new rumour in the
//                                  dirt, so that her next export sends them
//
// DIR/aldric is player 0, DIR/brenna is player 1; each has a host/ inside.
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostdata/player_record.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteLines(const fs::path& path, const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  Write(path, text);
}

struct Participant {
  std::string dir;
  int number;
  std::string name;
  std::string title;
  std::string weapon;
  std::string armour;
  std::int32_t experience;
  std::string other;  // the other participant's name
  int otherNumber;
};

std::string CharacterRecord(const Participant& p) {
  tavik::PlayerRecord record;
  record.SetText(0, 20, p.name);
  record.SetText(21, 50, p.title);
  record.SetNumber(72, tavik::FieldType::kInt16, 42);  // hit points
  record.SetNumber(78, tavik::FieldType::kInt16, 60);  // most hit points
  record.SetText(82, 20, p.weapon);
  record.SetText(131, 20, p.armour);
  record.SetNumber(109, tavik::FieldType::kInt32, 350);  // gold in hand
  record.SetNumber(113, tavik::FieldType::kInt32, 1200);
  record.SetNumber(156, tavik::FieldType::kInt16, 3);
  record.SetNumber(158, tavik::FieldType::kInt32, p.experience);
  record.SetNumber(162, tavik::FieldType::kInt8, 4);  // level
  record.SetNumber(221, tavik::FieldType::kInt16, 1);
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
}

Lines ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  Lines lines;
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A board entry as the game writes it: who speaks, then what was said.
Lines BoardEntry(const std::string& who, const std::string& verb, const std::string& place,
                 const std::string& saying) {
  return {"`2" + who + " " + verb + " at the " + place + ":", "`7  " + saying};
}

Lines Board(const std::string& place, const std::string& who) {
  static const std::array<const char*, 9> kSayings = {
      "the ale is thin tonight",     "who left a goblin by the door?", "the bard owes me a song",
      "beware the north road",       "I hear the dragon sleeps",       "a toast to the fallen!",
      "my sword needs a sharpening", "the forest is quiet, too quiet", "see you at dawn"};
  Lines lines;
  for (std::size_t i = 0; i < kSayings.size(); ++i) {
    const Lines entry = BoardEntry(who, i % 2 ? "whispers" : "says", place, kSayings[i]);
    lines.insert(lines.end(), entry.begin(), entry.end());
  }
  return lines;
}

// A new entry at the foot of an 18-line board; the oldest entry goes.
void AddBoardEntry(const fs::path& path, const Lines& entry) {
  Lines lines = ReadLines(path);
  lines.insert(lines.end(), entry.begin(), entry.end());
  lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(18));
  WriteLines(path, lines);
}

void MakeParticipant(const fs::path& top, const Participant& p) {
  const fs::path work = top / p.dir;
  const fs::path host = work / "host";
  fs::create_directories(host);
  Write(host / "KEZA.DAT", "KEZA game data\r\n");
  WriteLines(host / "TIME.DAT", {"12"});
  Write(host / "PLAYER.DAT", CharacterRecord(p));
  WriteLines(host / "BAR.TXT", Board("bar", p.name));
  WriteLines(host / "DARKBAR.TXT", Board("dark bar", "A hooded figure"));
  WriteLines(host / "LOGNOW.TXT", {"`%The Daily Crier", "`8----------------", "",
                                   "`2Today's news:", "`0" + p.name + " `2returned from the caves.",
                                   "`0" + p.name + " `2bought a new " + p.weapon + "."});
  WriteLines(host / "GARDEN.TXT",
             {"`2A red rose, planted by the keeper.", "`2" + p.name + " planted a blue lily."});
  WriteLines(host / "DIRT.TXT",
             {"`4The latest rumour:", "`7" + p.other + " was seen at the dark bar.",
              "`8(told by " + p.name + ")"});
  for (int k = 1; k <= 5; ++k) {
    WriteLines(host / ("START" + std::to_string(k)), Board("bar", "The keeper"));
  }
  WriteLines(host / "DSTART", Board("dark bar", "A stranger"));
  // Mail this participant's game holds for the other one: a greeting, and
  // the report of a fight in which the other won in self-defence.
  WriteLines(host / ("MAIL" + std::to_string(p.otherNumber) + ".DAT"),
             {"`0Greetings from " + p.name + "!", "`2See you at the bar.",
              "`4" + p.name + " `2has attacked you!",
              "`2You have killed `4" + p.name + " `2in self defense!",
              "`.  `2You receive`0 150`2 experience!"});
  WriteLines(work / "TAVIK.DAT", {std::to_string(p.number), fs::absolute(host).string() + "/"});
}

// What a day of play leaves in the game's files that the boards' marks have
// not seen yet.
void PlayADay(const fs::path& top, const Participant& p) {
  const fs::path host = top / p.dir / "host";
  AddBoardEntry(host / "BAR.TXT", BoardEntry(p.name, "raises a cup", "bar",
                                             "to " + p.other + ", wherever the road leads!"));
  AddBoardEntry(host / "DARKBAR.TXT",
                BoardEntry(p.name, "mutters", "dark bar", "someone took my herbs"));
  Lines garden = ReadLines(host / "GARDEN.TXT");
  garden.push_back("`2" + p.name + " planted a row of sage.");
  garden.push_back("`2" + p.name + " watered the lily.");
  WriteLines(host / "GARDEN.TXT", garden);
  WriteLines(
      host / "DIRT.TXT",
      {"`4Heard at the well:", "`7" + p.other + " talks to his sword when he thinks no one hears.",
       "`8(told by " + p.name + " on day 12)"});
}

const std::array<Participant, 2> kParticipants = {{
    {"aldric", 0, "Aldric", "a wandering swordsman", "long sword", "chain mail", 1000, "Brenna", 1},
    {"brenna", 1, "Brenna", "a healer of the hills", "quarterstaff", "leather", 800, "Aldric", 0},
}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s DIR [PARTICIPANT]\n", argv[0]);
    return 2;
  }
  try {
    const fs::path top = argv[1];
    if (argc == 2) {
      for (const Participant& p : kParticipants) MakeParticipant(top, p);
      return 0;
    }
    for (const Participant& p : kParticipants) {
      if (p.dir == argv[2]) {
        PlayADay(top, p);
        return 0;
      }
    }
    std::fprintf(stderr, "tavik-demo-world: no participant %s\n", argv[2]);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavik-demo-world: %s\n", error.what());
    return 1;
  }
}
