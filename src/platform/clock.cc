/*
 * Takes dates from the wall clock and waits from the steady one, so setting the system's date
 * moves only the former.
 */
#include "platform/clock.h"

#include <ctime>
#include <thread>

namespace tavik {

LocalTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::int64_t SystemClock::EpochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }
std::chrono::milliseconds SystemClock::Steady() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

void SystemClock::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace tavik
