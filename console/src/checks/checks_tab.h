#pragma once
// The device page's "Pregledi": the twenty checks with their state, the tools
// list, the header with "Zaženi vse" and the report, and the detail pane of
// the selected check or tool. One state per device, kept by the device page
// with the device's view-cache entry, so results outlive leaving the page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/api.h"
#include "checks/check_runs.h"
#include "checks/checks_report.h"
#include "checks/plans_loader.h"
#include "checks/report_tools.h"
#include "checks/status_lines.h"
#include "checks/tech_sheet_view.h"
#include "checks/tool_host.h"
#include "checks/tool_list.h"
#include "gfx/geometry.h"
#include "kit/ui.h"

namespace vv::checks {

struct ChecksTabState {
  // The device tools' drawers, workers and states; none: their rows show captions only.
  std::unique_ptr<ToolHost> tools;
  ReportToolState quality;
  ReportToolState printers;
  TechSheetState sheet;
  CheckRuns runs;
  Pending<api::ApiResult> note_save;  // the reports' note, while it is being saved
  // "Pred in po posegu": kept only in this console, as long as this state lives.
  std::optional<FindingsSnapshot> before;
  std::optional<FindingsSnapshot> after;
  bool repeat = false;  // the checks of "before" run again
  // "Načrti pregledov": the file's plans or the last error, none before the first read.
  std::optional<PlansLoad> plans;
  Pending<PlansLoad> plans_loader;
  std::size_t selection = 0;  // 0-19 a check, 20 + k tool row k
  float detail_scroll = 0;
  float detail_height = 0;  // measured while drawing
  FindingRows detail_rows;  // the shown check's findings, measured near the view
  float list_scroll = 0;
};

// ---- the tab's rules, apart from drawing ----

// The list's content: 20 check rows, "ORODJA", 11 tool rows; rows 42 high, 45 apart.
inline constexpr float list_content_height = 1425;
float list_row_top(std::size_t row);  // from the content's top
inline constexpr std::size_t list_rows = 31;

// The header buttons sit beside the text from this content width on; the
// list narrows below the other.
inline constexpr float wide_header_width = 860, wide_list_width = 700;
float list_width(float content_width);

// The status text of a check's row and the palette colour it is drawn in.
enum class RowTone { None, Accent, Muted, Danger, Warning, Success };
struct RowStatus {
  std::string text;
  RowTone tone = RowTone::None;
};
RowStatus row_status(const CheckRuns& runs, std::size_t index);

// A scroll offset kept between 0 and content − visible (0 when it fits).
float clamp_scroll(float offset, float content, float visible);

// A worker of the tab is under way (a check, a note save, the plans, the
// sheet, a report tool or a device tool): the tab keeps frames coming.
bool tab_busy(const ChecksTabState& state);

// ---- drawing ----

void draw_checks_tab(kit::Ui& ui, ChecksTabState& state, const api::Client& client, const std::string& device_id,
                     const std::string& device_label, const gfx::Rect& rect);

// The thumb of a scrolled area (nothing when the content fits).
void draw_scroll_thumb(kit::Ui& ui, const gfx::Rect& rect, float content_height, float offset);

}  // namespace vv::checks
