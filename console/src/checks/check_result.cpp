/*
 * Counts the errors and warnings among findings and formats a local time for display.
 */
#include "checks/check_result.h"

namespace vv::checks {

// Findings of other levels are not counted; an empty list gives zeros.
LevelCounts count_levels(const std::vector<ScriptFinding>& findings) {
  LevelCounts n;
  for (const ScriptFinding& f : findings) {
    if (f.level == FindingLevel::Napaka) ++n.errors;
    if (f.level == FindingLevel::Opoz) ++n.warnings;
  }
  return n;
}

// Only hour and minute are padded to two digits: day 5 stays "5", while 9:07 becomes "09:07".
std::string time_text(const present::CivilMinute& local) {
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(local.date.day) + ". " + std::to_string(local.date.month) + ". " +
         std::to_string(local.date.year) + " " + two(local.hour) + ":" + two(local.minute);
}

}  // namespace vv::checks
