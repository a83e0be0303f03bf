/*
 * time_text reads the clock once, so date and time belong to the same moment, and leaves the
 * layout to format_run_time.
 */
#include "checks/run_time.h"

#include <windows.h>

#include <cstdio>

namespace vv::checks {

std::string format_run_time(int year, int month, int day, int hour, int minute) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d. %d. %d %02d:%02d", day, month, year, hour, minute);
  return buf;
}

std::string time_text() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return format_run_time(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

}  // namespace vv::checks
