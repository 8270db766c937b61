// The local date and time, behind an interface so tests can set them.
#pragma once

#include <cstdint>

namespace tavik {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // The same moment in seconds since the epoch, as file times are kept.
  virtual std::int64_t EpochSeconds() = 0;
};

// The C library's local time, in the system's time zone.
class SystemClock final : public Clock {
 public:
  LocalTime Now() override;
  std::int64_t EpochSeconds() override;
};

}  // namespace tavik
