// The clock of the checks: the computer's local time now.
#include <chrono>

#include "checks/check_result.h"
#include "checks/checks_report.h"

namespace vv::checks {

// Turns the system clock into the minute text of the computer's local time, or of UTC when the
// zone lookup gives nothing.
std::string time_text_now() {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Rounds down before 1970 too: now = -1 gives day -1 and in_day 86399, so 23:59, not a negative
  // time.
  const std::int64_t days = now >= 0 ? now / 86400 : (now - 86399) / 86400;
  const std::int64_t in_day = now - days * 86400;
  const present::CivilMinute utc{present::civil_from_days(days), static_cast<int>(in_day / 3600),
                                 static_cast<int>(in_day % 3600 / 60)};
  return time_text(present::system_local_zone()(utc).value_or(utc));
}

std::string format_checks_report(const std::vector<CheckResult>& results, std::string_view device_label) {
  return format_checks_report(results, device_label, time_text_now());
}

}  // namespace vv::checks
