#pragma once
// What the checks tab knows of one check of a device: not run, finished with
// its findings, or failed with a text.
#include <cstdint>
#include <string>
#include <vector>

#include "checks/script_findings.h"

namespace vv::checks {

enum class CheckState : std::uint8_t { NotRun, Finished, Failed };

struct CheckResult {
  CheckState state = CheckState::NotRun;
  OutputFindings findings;  // finished: in output order, at least one
  std::string failure;                  // failed: the Slovenian text
  bool operator==(const CheckResult&) const = default;
};

inline CheckResult finished_check(OutputFindings findings) {
  return {CheckState::Finished, std::move(findings), {}};
}
inline CheckResult failed_check(std::string text) { return {CheckState::Failed, {}, std::move(text)}; }

}  // namespace vv::checks
