#pragma once
// Clocks, broken-down UTC times, sleeping and the time formatter behind
// strftime.

#include <cstdint>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::strftime {

using value::Value;

// The 11-element time vector of a moment in seconds since 1970, in UTC on
// the proleptic Gregorian calendar (negative seconds count back).
Value utc_broken_down_time(std::int64_t seconds);

// What the formatter reads of a time: numbers are not limited to their
// calendar ranges.
struct TimeFields {
    std::string zone;
    std::int64_t sec = 0;
    std::int64_t min = 0;
    std::int64_t hour = 0;
    std::int64_t mday = 1;
    std::int64_t mon = 0;
    std::int64_t year = 70; // minus 1900
    std::int64_t wday = 4;
    std::int64_t yday = 0;
    std::int64_t isdst = 0;
    std::int64_t gmtoff = 0; // seconds east of UTC
};

// The text of format for the time; unknown specifications are copied.
std::string format_time(std::string_view format, const TimeFields& time);

// Clock, time-vector, strftime and sleep primitives.
void install_time_bindings();

} // namespace kestrun_scheme::prims::strftime
