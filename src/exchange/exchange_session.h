// The state of the datafile exchange, added to the host-data state: the
// high-water marks and the board seed generator.
#pragma once

#include <cstdint>
#include <string>

#include "hostdata/host_session.h"

namespace tavik {

// Two lines per shared text file that show how far it had got at the last
// exchange, each kept as its first 80 characters.
struct HighWaterMarks {
  std::string barMark1;     // line 17 of BAR.TXT
  std::string barMark2;     // line 18 of BAR.TXT
  std::string darkMark1;    // line 17 of DARKBAR.TXT
  std::string darkMark2;    // line 18 of DARKBAR.TXT
  std::string gardenMark1;  // second-last line of GARDEN.TXT
  std::string gardenMark2;  // last line of GARDEN.TXT
  std::string dirtMark1;    // line 1 of DIRT.TXT
  std::string dirtMark3;    // line 3 of DIRT.TXT

  bool operator==(const HighWaterMarks&) const = default;
};

// Picks which of START1..START5 seeds a missing bar board. Its state starts
// at 0 in every run and is never seeded, so every run makes the same choices.
class SeedGenerator {
 public:
  // A number 1..5.
  int Draw() {
    state_ = state_ * 134775813u + 1u;
    return static_cast<int>((std::uint64_t{state_} * 5u) >> 32) + 1;
  }

 private:
  std::uint32_t state_ = 0;
};

struct ExchangeSession : HostSession {
  ExchangeSession(Console& console, FileSystem& files, Clock& clock)
      : HostSession(console, files, clock) {}

  // Finishes or undoes an import or export that a journal left behind.
  bool RecoverInterrupted() override;

  HighWaterMarks marks;
  // What TAVIKL.DAT held when this run last read or wrote it, so that a
  // change another Tavik made to it since can be told from this run's own.
  HighWaterMarks marksInFile;
  SeedGenerator seeds;
};

}  // namespace tavik
