#pragma once
// What leaves the console of a device's checks: the checks report, the
// snapshots before and after an intervention, their comparison and the
// intervention report, and the cuts of both for a device note.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/check_result.h"
#include "checks/script_findings.h"

namespace vv::checks {

// (catalogue index, its findings) of every finished check, in index order.
using CheckFindings = std::vector<std::pair<std::size_t, OutputFindings>>;

struct FindingsSnapshot {
  std::string time;  // time_text() when it was taken
  CheckFindings checks;
};

struct LevelCounts {
  std::size_t errors = 0;    // level 3
  std::size_t warnings = 0;  // level 2
};
LevelCounts count_levels(std::span<const FindingView> findings);

// One warning or error of a snapshot; its key is (check, title), byte for byte.
struct BeforeAfterItem {
  std::size_t check = 0;
  std::string title;
  std::string detail;
  FindingLevel level = FindingLevel::Opoz;
  bool operator==(const BeforeAfterItem&) const = default;
};

struct BeforeAfter {
  std::vector<BeforeAfterItem> fixed;      // before, gone after (its check has a result after)
  std::vector<BeforeAfterItem> remaining;  // after, also before
  std::vector<BeforeAfterItem> added;      // after, not before ("Novo po posegu")
};

// Only the first 20 results are read; failed and not-run checks are left out.
std::string format_checks_report(const std::vector<CheckResult>& results, std::string_view device_label,
                                 std::string_view now_text);
std::string format_checks_report(const std::vector<CheckResult>& results, std::string_view device_label);

CheckFindings collect_findings(const std::vector<CheckResult>& results);

BeforeAfter compare_before_after(const CheckFindings& before, const CheckFindings& after);

std::string format_before_after_report(std::string_view device_label, const FindingsSnapshot& before,
                                       const FindingsSnapshot& after, const BeforeAfter& comparison);

// The text cut to its first limit characters (Unicode scalar values) with the
// marker after them, when it is longer; else unchanged.
std::string cut_text(std::string_view text, std::size_t limit_chars, std::string_view marker);

// A device note's limit and the marker after a cut one, as the device tools'
// note path cuts.
inline constexpr std::size_t note_chars = 7900;
inline constexpr std::string_view note_cut_marker = "\n\xE2\x80\xA6 (skrajšano)";

// The checks report as a note: 7,500 characters, then the marker that says
// the whole report is on the clipboard.
inline constexpr std::size_t report_note_chars = 7500;
inline constexpr std::string_view report_note_marker = "\n\xE2\x80\xA6 (skrajšano; celotno poročilo kopirajte)";
std::string checks_report_note(std::string_view report);

}  // namespace vv::checks
