#pragma once
// What the guided printing repair knows: which findings of the printer check
// become printing problems, the advice and repairs of each, and the script of
// every repair. Pure logic: no state, no requests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding_level.h"
#include "checks/script_findings.h"

namespace vv::device_tools {

enum class PrintFixKind : std::uint8_t {
  StartSpooler = 0,
  CancelPrinterJobs = 1,
  ClearOffline = 2,
  ClearStuckQueue = 3,
  PrintTestPage = 4,
};
inline constexpr std::size_t print_fix_kind_count = 5;

// Button labels and the explanations shown while a repair waits for its
// confirming click, by kind.
extern const std::array<std::string_view, print_fix_kind_count> fix_labels;
extern const std::array<std::string_view, print_fix_kind_count> fix_confirmations;
std::string_view fix_label(PrintFixKind kind);
std::string_view fix_confirmation(PrintFixKind kind);
// Whether the repair works on one printer (its name in PrintFix::printer).
bool fix_needs_printer(PrintFixKind kind);

struct PrintFix {
  PrintFixKind kind = PrintFixKind::StartSpooler;
  std::string printer;  // the name Windows knows; empty for the spooler and the queue
  bool operator==(const PrintFix&) const = default;
};

struct PrintProblem {
  std::string key;  // identity between two checks
  std::string description;
  std::vector<std::string> steps;
  std::vector<PrintFix> fixes;
  checks::FindingLevel level = checks::FindingLevel::Info;
  bool operator==(const PrintProblem&) const = default;
};

// The problems in the order of the findings that gave them; findings the
// rules do not know give none.
std::vector<PrintProblem> problems_from_findings(const std::vector<checks::ScriptFinding>& findings);

// Keys of the first list's problems whose key no problem of the second has.
std::vector<std::string> names_not_in(const std::vector<PrintProblem>& first, const std::vector<PrintProblem>& second);

// The repair's body, to be run with the prelude and the "Ukaz ni uspel"
// catch. A printer's name reaches the script only base64-encoded (UTF-8) and
// is decoded there: no name can end a quoted literal.
std::string fix_script(const PrintFix& fix);

}  // namespace vv::device_tools
