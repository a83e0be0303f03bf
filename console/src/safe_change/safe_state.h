#pragma once
// The safe-change tab's state: the two texts and the chosen time, the open
// guard with its deadline, and the three requests that may run at once (one
// script, one health probe, one path check). Kept with the device page's
// state, so it outlives switching tabs; nothing of it goes to disk.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "api/errors.h"
#include "base/worker.h"
#include "checks/finding_level.h"

namespace vv::safe_change {

using Clock = std::chrono::steady_clock;

// Which script was sent last; its number is what the log lines show.
enum class SafePhase : std::uint8_t { Idle = 0, Arming = 1, Confirming = 2, RollingBack = 3, CheckingStatus = 4 };
// The answer of the last health probe.
enum class Reachability : std::uint8_t { NotAnswering = 0, Answering = 1, Pending = 2 };

struct PathResult {
  checks::FindingLevel level = checks::FindingLevel::Ok;
  std::string text;
};

struct SafeChangeState {
  std::string change_script;
  std::string rollback_script;
  std::uint32_t confirm_minutes = 0;  // 0 becomes 5 at the start of a frame
  SafePhase safe_phase = SafePhase::Idle;
  std::string safe_output;
  std::optional<std::string> guard_label;            // set: a guard is open
  std::optional<Clock::time_point> rollback_deadline;  // arming time plus the minutes
  Pending<api::ApiResult> safe_reply;                // busy: a script is running
  Pending<api::ApiResult> probe_reply;
  std::optional<Clock::time_point> last_probe_at;
  Reachability device_answers = Reachability::Pending;
  Pending<api::ApiResult> path_reply;
  std::optional<PathResult> path_result;
  bool path_check_started = false;
  bool auto_status_done = false;
};

}  // namespace vv::safe_change
