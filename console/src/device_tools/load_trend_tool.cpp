// The disk and load trend tool's drawer: one reading when first shown,
// "Osveži" again; the error, the spinner, then the status lines.
#include "checks/status_lines.h"
#include "device_tools/analysis_tools.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_view.h"
#include "kit/widgets.h"

namespace vv::device_tools {

// The request covers the 14 days before now. The worker may outlive this call, so it owns copies
// of the client, id and start time. If it cannot start, only the error changes and the lines of an
// earlier reading stay.
void start_load_trend(kit::Ui& ui, const api::Client& client, std::string_view device_id, LoadTrendState& state) {
  std::string from = iso_utc_text(unix_now() - trend_period);
  auto started = start_worker<LoadTrendReply>(
      "", ui.renderer.window,
      [client = api::Client(client), id = std::string(device_id), from = std::move(from)](Answer<LoadTrendReply> answer) mutable {
        load_trend_thread(std::move(client), std::move(id), std::move(from), std::move(answer));
      });
  if (!started) {
    state.error = request_start_failed_text;
    return;
  }
  state.worker = std::move(started).value();
}

void apply_load_trend_reply(LoadTrendState& state, LoadTrendReply reply, const TrendClock& clock) {
  // A failed reading keeps the previous lines, which are then drawn below the error.
  if (auto* error = std::get_if<std::string>(&reply.value)) {
    state.error = std::move(*error);
    return;
  }
  // The order matters: the metrics reply comes first, then the object with history and now, as
  // build_trend_lines expects.
  const auto& values = std::get<1>(reply.value);
  state.lines = build_trend_lines(values[0], values[1], clock);
  state.error.clear();
}

float draw_load_trend_tool(kit::Ui& ui, LoadTrendState& state, const api::Client& client,
                           std::string_view device_id, float x, float y, float width) {
  // The flag is set before the request, so a reading that cannot start is not retried every frame;
  // after that only the button starts one.
  if (!state.worker.busy() && !state.started) {
    state.started = true;
    start_load_trend(ui, client, device_id, state);
  }
  if (auto reply = state.worker.take())
    apply_load_trend_reply(state, std::move(*reply), TrendClock{unix_now(), local_offset_seconds()});

  const kit::Palette& p = ui.palette;
  const bool busy = state.worker.busy();
  const ToolHead head =
      draw_tool_head(ui, tool_rows::load_trend, x, y, width, "trend.reload", busy ? "Berem …" : "Osveži", !busy);
  // busy keeps its earlier value, so after a click the spinner appears in the next frame, while a
  // start error shows in this one.
  if (head.clicked && !busy) start_load_trend(ui, client, device_id, state);

  float top = head.content_top;
  if (!state.error.empty()) top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger) + 10;
  if (busy) {
    kit::spinner(ui, x + 10, top + 10, 8, p.accent_text);
    top += paragraph(ui, "      Berem meritve in stanje diskov …", x, top, width, 12.5f, 400, p.text_muted) + 10;
  }
  if (!state.lines.empty()) top += checks::draw_status_lines(ui, state.lines, x, top, width);
  return top - y;
}

}  // namespace vv::device_tools
