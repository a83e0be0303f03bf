// The reading of a device script's output: any bytes give findings within the
// bounds, never more than one finding per line plus the two closing ones. The
// printing repair's reading of those findings never fails either.
#include <algorithm>
#include <string>

#include "base/utf.h"
#include "checks/script_findings.h"
#include "device_tools/printer_repair_model.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output = fuzz::as_text(data, size);
  const auto findings = checks::parse_script_output(output);
  {
    // The checks' reader gives the same findings as views into one text, and
    // they stay valid in a copy once the reading they came from is gone.
    checks::OutputFindings kept;
    {
      const checks::OutputFindings read = checks::read_script_output(output);
      kept = read;
    }
    fuzz::require(kept.size() == findings.size(), "the same findings");
    for (std::size_t i = 0; i < kept.size(); ++i)
      fuzz::require(kept[i].title == findings[i].title && kept[i].detail == findings[i].detail &&
                        kept[i].level == findings[i].level,
                    "the same findings");
  }
  // Lines are checked for UTF-8 as they are read: the same findings as when
  // the whole output is repaired first.
  fuzz::require(checks::read_script_output(to_valid_utf8(output)).owned() == findings, "as the repaired output");
  const std::size_t lines = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) + 1;
  fuzz::require(findings.size() <= std::min(lines, checks::max_output_lines) + 2, "bounded by the lines");
  for (const checks::ScriptFinding& f : findings) {
    fuzz::require(static_cast<unsigned>(f.level) <= 3, "a known level");
    fuzz::require(f.title.size() <= checks::max_line_bytes && f.detail.size() <= 2 * checks::max_line_bytes,
                  "bounded texts");
    fuzz::require(f.title.find('\n') == std::string::npos && f.detail.find('\n') == std::string::npos,
                  "one line each");
    fuzz::require(is_valid_utf8(f.title) && is_valid_utf8(f.detail), "valid UTF-8");
  }
  if (!findings.empty() && findings.back().title == "Drugi izpis")
    fuzz::require(findings.back().detail.size() <= 600 * 4 + 4, "other output cut");

  device_tools::PrinterRepairCourse course;
  device_tools::apply_check_reply(course, findings);
  fuzz::require(course.problems && course.problems->size() <= findings.size(), "at most a problem per finding");
  for (const device_tools::PrintProblem& p : *course.problems) {
    fuzz::require(!p.key.empty() && !p.steps.empty() && p.fixes.size() <= 3, "a key, steps, at most three repairs");
    for (const device_tools::PrintFix& f : p.fixes) {
      fuzz::require(device_tools::fix_needs_printer(f.kind) || f.printer.empty(), "a printer only where needed");
      fuzz::require(!device_tools::fix_script(f).empty(), "a script for every repair");
    }
  }
  fuzz::require(device_tools::fixed_since_first(course).empty(), "the first check fixes nothing");
  device_tools::apply_fix_reply(course, findings, "d");
  fuzz::require(course.done_lines.size() == findings.size(), "a line per repair finding");
  const std::string note = device_tools::printer_repair_report(course, "n", "t");
  fuzz::require(!note.empty() && note.back() == '\n', "the note ends its last line");
  return 0;
}
