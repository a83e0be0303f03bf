#pragma once
// The local time texts of the checks: when a check last answered, when a
// report or a snapshot was made ("3. 7. 2026 09:05").
#include <string>

namespace vv::checks {

// Day, month and year unpadded, hour and minute with two digits.
std::string format_run_time(int year, int month, int day, int hour, int minute);
// The computer's local time now in that form.
std::string time_text();

}  // namespace vv::checks
