// The timeline and availability tool's drawer: one load when first shown,
// "Osveži" again; the verdict lines, then the newest 300 entries.
#include <algorithm>

#include "device_tools/analysis_tools.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_view.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::device_tools {
namespace {

// The worker gets its own copies of the client and the id, because the references and the view
// passed in belong to the caller and may be gone before it finishes. If the start fails, only the
// error is set and state.worker stays as it was.
void start_timeline(kit::Ui& ui, TimelineState& state, const api::Client& client, std::string_view device_id) {
  auto started = start_worker<api::ApiResult>(
      "", ui.renderer.window, [client = api::Client(client), id = std::string(device_id)](Answer<api::ApiResult> answer) mutable {
        timeline_thread(std::move(client), std::move(id), std::move(answer));
      });
  if (!started) {
    state.error = request_start_failed_text;
    return;
  }
  state.worker = std::move(started).value();
}

}  // namespace

// A failed reply sets the error and returns early, so the entries and availability of the last
// good load stay on screen beneath it. A success replaces both and clears the error.
void apply_timeline_reply(TimelineState& state, api::ApiResult reply, std::string_view device_id, std::int64_t now) {
  if (!reply.ok()) {
    state.error = reply.error().message;
    return;
  }
  // Availability is computed from the events of this same build, so the verdict and the list
  // describe one reply.
  TimelineBuild built = build_timeline(reply.value(), device_id);
  state.entries = std::move(built.entries);
  state.availability = compute_availability(built.events, now);
  state.error.clear();
}

// Called for each frame: starts or collects the load, draws from the state and returns the height
// used.
float draw_timeline_tool(kit::Ui& ui, TimelineState& state, const api::Client& client, std::string_view device_id,
                         float x, float y, float width) {
  if (!state.worker.busy() && !state.started) {
    // Set before the attempt, so a start that fails is not repeated with each frame; after that
    // only the button loads again.
    state.started = true;
    start_timeline(ui, state, client, device_id);
  }
  // Taken before busy is read and anything is drawn, so a reply that has arrived shows in this
  // same frame.
  if (auto reply = state.worker.take()) apply_timeline_reply(state, std::move(*reply), device_id, unix_now());

  const kit::Palette& p = ui.palette;
  const bool busy = state.worker.busy();
  const ToolHead head =
      draw_tool_head(ui, tool_rows::timeline, x, y, width, "tl.reload", busy ? "Berem …" : "Osveži", !busy);
  if (head.clicked && !busy) start_timeline(ui, state, client, device_id);

  float top = head.content_top;
  if (!state.error.empty()) top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger) + 10;
  if (state.availability.kind != 2) {
    // The offset is read at drawing time and used for both dates in these texts.
    const ReachabilityTexts texts = reachability_texts(state.availability, local_offset_seconds());
    const std::uint32_t colour = texts.level == 0 ? p.success : texts.level == 1 ? p.warning : p.danger;
    top += paragraph(ui, texts.verdict, x, top, width, 12.5f, 400, colour) + 10;
    if (texts.last_outage) top += paragraph(ui, *texts.last_outage, x, top, width, 12.5f, 400, p.text_muted) + 10;
    if (texts.short_history) top += paragraph(ui, *texts.short_history, x, top, width, 12.5f, 400, p.text_muted) + 10;
  } else if (!busy) {
    // Held back while a load runs, since it is not yet known whether there are connection events.
    top += paragraph(ui, "Ni dogodkov o povezavi, zato zanesljivosti ni mogoče oceniti.", x, top, width, 12.5f, 400,
                     p.text_muted) +
           10;
  }
  top += 6;
  const std::size_t shown = std::min(state.entries.size(), shown_entries);
  // 332 is where the detail column starts. In a narrow panel the column keeps 80: a width of 400
  // would leave only 68.
  const float text_width = std::max(80.0f, width - 332);
  for (std::size_t i = 0; i < shown; ++i) {
    const TimelineEntry& e = state.entries[i];
    gfx::draw_text(ui.renderer, format_local_time(e.time), gfx::Rect{x, top, 130, 18}, gfx::TextStyle{12, 400, 0},
                   p.text_muted, gfx::align_left);
    gfx::draw_text(ui.renderer, e.label, gfx::Rect{x + 136, top, 190, 18}, gfx::TextStyle{12.5f, 600, 0},
                   warning_label(e.label) ? p.warning : p.text, gfx::align_left);
    // Cut at its box: a customer's long answer must not run into the rows below.
    const float h = paragraph(ui, entry_text(e), x + 332, top, text_width, 12, 400, p.text_muted, 120);
    // A row is at least as high as its time and label boxes, and grows with a longer detail.
    top += std::max(18.0f, h) + 6;
  }
  // The 300 in the text is written out, so it has to change together with shown_entries.
  if (state.entries.size() > shown_entries)
    top += paragraph(ui, "Prikazanih je zadnjih 300 od " + std::to_string(state.entries.size()) + " zapisov.", x, top,
                     width, 12, 400, p.text_muted);
  return top - y;
}

}  // namespace vv::device_tools
