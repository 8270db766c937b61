/*
 * Builds on disk a small shared folder with datafiles from three worlds, plus the work and host
 * files that go with it, and gives the table that the status command should print for it.
 * BuildStatusWorld writes each datafile through RoundDatafile and then sets its age with
 * SetModified, counting back from `now`. StatusWorldTable is plain expected text, so names, ages,
 * sizes and Seen lines in the two must be changed together.
 */
#include "status_world.h"

#include <sys/time.h>

#include <stdexcept>

#include "hostdata/world_identity.h"
#include "journal/journal.h"

namespace tavik::testing {
namespace {

constexpr std::int64_t kHour = std::int64_t{60} * 60;
constexpr std::int64_t kDay = 24 * kHour;

}  // namespace

std::string RoundDatafile(std::string_view name, std::string_view world,
                          const std::vector<std::pair<int, std::string>>& seen,
                          std::string_view character, bool whole) {
  std::vector<std::string> lines = {"     Tavik Datafile", "     --------------",
                                    "(*-  Name: " + std::string(name),
                                    "(*-  World: " + std::string(world)};
  for (const auto& [player, datafile] : seen) {
    lines.push_back("(*-  Seen: " + std::to_string(player) + " " + datafile);
  }
  lines.push_back("");
  // The character after "TKDATA." is the player: "TKDATA.200" gives "@DATABEGIN 2". The name must
  // therefore have at least eight characters.
  lines.push_back("@DATABEGIN " + std::string(1, name[7]));
  std::vector<std::string> stats = SampleStats(character);
  // Keeps the first eight lines of the stats; with "@DATAEND" left out below as well, the datafile
  // ends in the middle.
  if (!whole) stats.resize(8);
  lines = Concat(lines, stats);
  if (whole) lines.push_back("@DATAEND");
  return CrLf(lines);
}

void SetModified(const std::string& path, std::int64_t seconds) {
  // utimes takes the access time first and the modification time second; both get the same whole
  // second.
  const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (utimes(path.c_str(), times) != 0) throw std::runtime_error("cannot set the time of " + path);
}

std::string BuildStatusWorld(const World& world, FileSystem& files, std::int64_t now) {
  std::string folder = world.Work("folder/");
  MakeDirectory(folder);
  world.WriteWork("tavik.dat", CrLf({"2", world.hostDir()}));
  world.WriteHost("TIME.DAT", "31\r\n");
  std::string players;
  for (int k = 0; k < 10; ++k) {
    players += RecordBytes(MakeCharacter(k == 2 ? "Aldric" : "Other" + std::to_string(k)));
  }
  world.WriteHost("PLAYER.DAT", players);
  world.WriteHost("TAVIKW.DAT", WorldIdentityText({std::string(kStatusOwnWorld), world.Work("")}));

  struct Published {
    std::string_view name;
    std::string_view world;
    std::vector<std::pair<int, std::string>> seen;
    std::string_view character;
    std::int64_t age;
    bool whole;
  };
  // Ages are whole seconds before `now`, and the table shows them rounded down: 10 days less an
  // hour is 239 hours, shown as "9d", and half an hour is 1800 seconds, shown as "30m".
  const std::vector<Published> published = {
      {"TKDATA.200", kStatusOwnWorld, {}, "Aldric", 10 * kDay, true},
      {"TKDATA.201",
       kStatusOwnWorld,
       {{0, "TKDATA.000"}, {5, "TKDATA.500"}},
       "Aldric",
       9 * kDay,
       true},
      {"TKDATA.202",
       kStatusOwnWorld,
       {{0, "TKDATA.001"}, {5, "TKDATA.500"}},
       "Aldric",
       kHour,
       true},
      {"TKDATA.000", kStatusWorld0, {{2, "TKDATA.200"}}, "Corin", 9 * kDay, true},
      {"TKDATA.001", kStatusWorld0, {{2, "TKDATA.202"}}, "Corin", 2 * kHour, true},
      {"TKDATA.002", kStatusWorld0, {{2, "TKDATA.202"}}, "Corin", kHour / 2, false},
      {"TKDATA.500", kStatusWorld5, {}, "Brenna", 12 * kDay, true},
      {"TKDATA.501", kStatusWorld5, {{2, "TKDATA.200"}}, "Brenna", 10 * kDay - kHour, true},
  };
  for (const Published& datafile : published) {
    const std::string path = folder + std::string(datafile.name);
    WriteFile(path, RoundDatafile(datafile.name, datafile.world, datafile.seen, datafile.character,
                                  datafile.whole));
    // Has to follow the write, which would itself set the modification time to the present.
    SetModified(path, now - datafile.age);
  }
  // The round's account: whose each number is, what was imported, what refused.
  const std::string damaged = folder + "TKDATA.002";
  // The refused line carries the size and time of the damaged file. The size is read back from
  // disk and the time repeats the age given above, so both agree with the file itself.
  world.WriteWork("TAVIKR.DAT",
                  CrLf({"player 0 " + std::string(kStatusWorld0) + " TKDATA.001",
                        "player 5 " + std::string(kStatusWorld5) + " TKDATA.500",
                        "refused TKDATA.002 " + std::to_string(ReadFile(damaged).size()) + " " +
                            std::to_string(now - kHour / 2)}));

  Journal journal;
  journal.kind = JournalKind::kImport;
  journal.name = "TKDATA.001";
  journal.datafile = world.Work("tavikx.dat");
  journal.sender = 0;
  if (!WriteWholeJournal(files, world.Work("tavikj.dat"), journal).Ok()) {
    throw std::runtime_error("cannot write the journal");
  }
  // With CR LF after each line this is 12 + 2 and 8 + 2 bytes, the 24 that the table shows for
  // TKDATA.OUT.
  world.WriteWork("tkdata.out", CrLf({"@DATABEGIN 2", "@DATAEND"}));
  // Fourteen characters and a CR LF make the 16 bytes in the table's Mail line.
  world.WriteHost("MAIL3.DAT", CrLf({"`0Hello, three"}));
  return folder;
}

std::vector<std::string> StatusWorldTable(const World& world, const std::string& folder) {
  // Only the host directory and the folder vary. World numbers appear as their first eight digits,
  // and 1293 is 1296 less this world's own three datafiles.
  return {
      "This world",
      "  Player      2  Aldric",
      "  Game        " + world.hostDir() + ", day 31",
      "  World       22222222",
      "  Journal     an import of TKDATA.001, in progress or cut short",
      "  TKDATA.OUT  24 bytes, waiting to be sent",
      "  Mail        MAIL3.DAT   16 bytes",
      "",
      "Folder " + folder,
      "  No  Character             World     Newest       Age  Wait  Seen mine",
      "   0  Corin                 00000000  TKDATA.002   30m     0  yes",
      "   2  Aldric                22222222  TKDATA.202    1h        you",
      "   5  Brenna                55555555  TKDATA.501    9d     1  no, 9d  !",
      "  Refused by the round: TKDATA.002",
      "  Free names: 1293 of 1296",
      "",
      "Needs you",
      "  An import is in progress or was cut short: the next command that changes files",
      "    finishes or undoes it.",
      "  Player 5 has not seen your datafiles for 9 days.",
  };
}

}  // namespace tavik::testing
