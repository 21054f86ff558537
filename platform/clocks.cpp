// clocks.cpp - the time of day, the monotonic clock, seeds and durations.
#include "platform/clocks.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace equ {

TimeOfDay localTimeOfDay() {
  timespec ts{};
  // CLOCK_REALTIME gives both the seconds for localtime_r and the nanoseconds for the
  // milliseconds.
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = static_cast<std::uint16_t>(local.tm_hour);
  t.minute = static_cast<std::uint16_t>(local.tm_min);
  // tm_sec may be 60 on a leap second; it is held at 59.
  t.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.millisecond = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
  return t;
}

std::int64_t monotonicMillis() {
  using namespace std::chrono;
  // steady_clock does not follow changes to the time of day, so differences of two calls are never
  // negative.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t clockSeed() {
  using namespace std::chrono;
  const auto wall = static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
  const auto mono = static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
  // Two runs started in the same nanosecond still differ by their process ids.
  return wall ^ (mono << 17) ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

std::string durationText(double seconds) {
  char text[64];
  if (seconds < 10) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 120) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 7200) {
    std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
  } else if (seconds < 3 * 86400) {
    std::snprintf(text, sizeof text, "%.2f h", seconds / 3600);
  } else {
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
  }
  return text;
}

}  // namespace equ
