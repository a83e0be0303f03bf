// The local offset from the computer's two clocks, read one after the other.
#include <windows.h>

#include "device_tools/time_helpers.h"

namespace vv::device_tools {

std::int64_t local_offset_seconds() {
  SYSTEMTIME local{};
  SYSTEMTIME utc{};
  GetLocalTime(&local);
  GetSystemTime(&utc);
  const std::int64_t local_days = days_from_civil(local.wYear, local.wMonth, local.wDay);
  const std::int64_t utc_days = days_from_civil(utc.wYear, utc.wMonth, utc.wDay);
  return (local_days - utc_days) * 86400 + (static_cast<std::int64_t>(local.wHour) - utc.wHour) * 3600 +
         (static_cast<std::int64_t>(local.wMinute) - utc.wMinute) * 60;
}

}  // namespace vv::device_tools
