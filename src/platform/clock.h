// The local date and time, and a steady time for waits, behind an interface
// so tests can set them and never sleep for real.
#pragma once

#include <chrono>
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
  // Time since a fixed moment; never goes back, whatever the wall clock does.
  virtual std::chrono::milliseconds Steady() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The C library's local time, in the system's time zone.
class SystemClock final : public Clock {
 public:
  LocalTime Now() override;
  std::int64_t EpochSeconds() override;
  std::chrono::milliseconds Steady() override;
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace tavik
