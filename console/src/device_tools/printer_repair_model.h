#pragma once
// The guided printing repair's course on one device: the problems of the
// first and the latest check, the repair waiting for its confirming click,
// what the repairs reported, and the note that tells it all. Pure logic: the
// drawer feeds in the workers' replies and the clicks and acts on what comes
// back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "checks/script_findings.h"
#include "device_tools/print_problems.h"

namespace vv::device_tools {

using PrintFindingsResult = Result<std::vector<checks::ScriptFinding>>;

inline constexpr int printer_check_seconds = 90;
inline constexpr int printer_fix_seconds = 60;
inline constexpr std::string_view printer_repair_log_module = "printer-repair";

struct PrinterRepairCourse {
  bool armed = false;  // a repair button waits for its confirming click
  std::size_t armed_problem = 0, armed_fix = 0;
  std::vector<std::string> done_lines;  // "{title} – {detail}" of every repair finding
  std::string error;                    // the last check or repair that could not run
  std::optional<std::vector<PrintProblem>> problems;        // of the latest check
  std::optional<std::vector<PrintProblem>> first_problems;  // of the first check; never replaced
};

// A check's reply: its findings become the problems (the first ones are kept
// for good); a failure only sets the error.
void apply_check_reply(PrinterRepairCourse& course, PrintFindingsResult reply);

// What the drawer does after a repair's reply.
struct FixReplyEffect {
  bool recheck = false;   // start the printer check again at once
  bool failed = false;    // a finding at NAPAKA: the toast is an error
  std::string toast;      // empty when none
  std::string log_line;   // empty when none
};
FixReplyEffect apply_fix_reply(PrinterRepairCourse& course, PrintFindingsResult reply, std::string_view device_id);

// A click on repair button (problem, fix): the first arms it (disarming any
// other), the second disarms it and gives the repair to run with its log line.
struct FixClickEffect {
  std::optional<PrintFix> run;
  std::string log_line;
};
FixClickEffect click_fix(PrinterRepairCourse& course, std::size_t problem, std::size_t fix,
                         std::string_view device_id);

bool fix_is_armed(const PrinterRepairCourse& course, std::size_t problem, std::size_t fix);
// The button's label, "Potrdi: {}" while it is armed.
std::string fix_button_label(const PrinterRepairCourse& course, std::size_t problem, std::size_t fix);
// "Preverjam …", "Poišči težave" or "Preveri znova".
std::string_view check_button_label(bool checking, const PrinterRepairCourse& course);

// Keys of the first check's problems the latest check no longer finds.
std::vector<std::string> fixed_since_first(const PrinterRepairCourse& course);

// The note: found, done, put right, remaining; local_time as the console
// writes date and time ("5. 3. 2026 09:07"). Every line ends with a line feed.
std::string printer_repair_report(const PrinterRepairCourse& course, std::string_view device_name,
                                  std::string_view local_time);

}  // namespace vv::device_tools
