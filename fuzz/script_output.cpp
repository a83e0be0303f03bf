// The reading of a device script's output: any bytes give findings within the
// bounds, never more than one finding per line plus the two closing ones.
#include <algorithm>
#include <string>

#include "base/utf.h"
#include "checks/script_findings.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output = fuzz::as_text(data, size);
  // The views must outlive the reading they came from: check a copy made
  // before the original is gone.
  checks::OutputFindings findings;
  {
    const checks::OutputFindings read = checks::read_script_output(output);
    findings = read;
  }
  const std::size_t lines = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) + 1;
  fuzz::require(findings.size() <= std::min(lines, checks::max_output_lines) + 2, "bounded by the lines");
  for (const checks::FindingView& f : findings) {
    fuzz::require(static_cast<unsigned>(f.level) <= 3, "a known level");
    fuzz::require(f.title.size() <= checks::max_line_bytes && f.detail.size() <= 2 * checks::max_line_bytes,
                  "bounded texts");
    fuzz::require(f.title.find('\n') == std::string_view::npos && f.detail.find('\n') == std::string_view::npos,
                  "one line each");
    fuzz::require(is_valid_utf8(f.title) && is_valid_utf8(f.detail), "valid UTF-8");
  }
  if (!findings.empty() && findings.back().title == "Drugi izpis")
    fuzz::require(findings.back().detail.size() <= 600 * 4 + 4, "other output cut");
  return 0;
}
