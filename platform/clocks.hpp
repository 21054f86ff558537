// clocks.hpp - clocks: the time of day, a monotonic clock for durations,
// a seed that differs between runs, and durations written for people.
#pragma once

#include <cstdint>
#include <string>

namespace equ {

// Local time of day.
struct TimeOfDay {
  std::uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};
TimeOfDay localTimeOfDay();
// Milliseconds of a clock that never goes back (not the time of day).
std::int64_t monotonicMillis();
// A value that differs between runs, for seeding the random generator.
std::uint64_t clockSeed();
// A length of time for people: "8.5 s", "42 s", "3.5 min", "2.75 h", "4.2 days".
std::string durationText(double seconds);

}  // namespace equ
