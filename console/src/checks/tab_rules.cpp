/*
 * Small rules of the checks tab that draw nothing: where list rows stand, how wide the list is,
 * what status a check shows, how far a pane scrolls and whether work is under way. Each works out
 * its answer from its arguments alone and changes no state.
 */
#include <algorithm>

#include "checks/checks_report.h"
#include "checks/checks_tab.h"

namespace vv::checks {

// Rows are 45 high; from first_tool_selection on, each is moved down by a further 30, which leaves
// a gap between the two groups.
float list_row_top(std::size_t row) {
  return row < first_tool_selection ? 45.0f * static_cast<float>(row)
                                    : 45.0f * static_cast<float>(row) + 30.0f;
}

float list_width(float content_width) { return content_width < wide_list_width ? 220.0f : 280.0f; }

RowStatus row_status(const CheckRuns& runs, std::size_t index) {
  // Running and queued come before the stored result, so a check started again does not show its
  // old outcome.
  if (check_running(runs) && runs.running == index) return {"teče …", RowTone::Accent};
  if (std::find(runs.queue.begin(), runs.queue.end(), index) != runs.queue.end()) return {"v vrsti", RowTone::Muted};
  if (index >= runs.results.size()) return {};
  const CheckResult& r = runs.results[index];
  switch (r.state) {
    case CheckState::NotRun: return {};
    case CheckState::Failed: return {"ni uspelo", RowTone::Danger};
    case CheckState::Finished: break;
  }
  const auto [errors, warnings] = count_levels(r.findings);
  // Errors decide the tone, and warnings are listed even when there are none: two errors alone
  // give "2 N · 0 O".
  if (errors > 0) return {std::to_string(errors) + " N · " + std::to_string(warnings) + " O", RowTone::Danger};
  if (warnings > 0) return {std::to_string(warnings) + " O", RowTone::Warning};
  return {"V redu", RowTone::Success};
}

float clamp_scroll(float offset, float content, float visible) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. Content
  // of 300 in a space of 500 gives 0.
  return std::clamp(offset, 0.0f, std::max(0.0f, content - visible));
}

bool tab_busy(const ChecksTabState& s) {
  return check_running(s.runs) || s.note_save.busy() || s.quality.request.busy() || s.printers.request.busy() ||
         s.plans_loader.busy() || s.sheet.busy() || s.sheet.note_save.busy() || (s.tools && s.tools->busy());
}

}  // namespace vv::checks
