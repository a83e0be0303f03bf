#pragma once
// One check's state in a device's checks tab, and the local time texts of
// runs and snapshots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/script_findings.h"
#include "present/time_text.h"

namespace vv::checks {

struct CheckResult {
  enum class State : std::uint8_t { NotRun, Finished, Failed };
  State state = State::NotRun;
  std::vector<ScriptFinding> findings;  // when finished, in output order
  std::string failure;                  // when failed

  static CheckResult finished(std::vector<ScriptFinding> findings) {
    return {State::Finished, std::move(findings), {}};
  }
  static CheckResult failed(std::string text) { return {State::Failed, {}, std::move(text)}; }
  bool is_finished() const { return state == State::Finished; }
};

struct LevelCounts {
  std::size_t errors = 0;    // level 3
  std::size_t warnings = 0;  // level 2
};
LevelCounts count_levels(const std::vector<ScriptFinding>& findings);

// "3. 7. 2026 09:05": day, month and year unpadded, hour and minute two digits.
std::string time_text(const present::CivilMinute& local);
// The computer's local time now.
std::string time_text_now();

}  // namespace vv::checks
