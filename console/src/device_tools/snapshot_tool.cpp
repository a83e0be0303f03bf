// The snapshot tool's worker and drawer: take the answers first, then the
// head, the error, the spinner, the summary, the drift or the reading.
#include "api/request_path.h"
#include "device_tools/note_save.h"
#include "device_tools/snapshot_tool.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_scripts.h"
#include "device_tools/tool_view.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "log/log.h"

namespace vv::device_tools {
namespace {

// Takes a settings reading on a worker and shows how it differs from the saved baseline. A click
// starts snapshot_thread, whose single reply carries the findings and the device's notes. A later
// frame takes that reply and passes it to apply_snapshot_reading, which fills the snapshot,
// baseline and drift that the rest of the drawing depends on. Saving writes the reading as a note
// and makes it the baseline in the same frame. This limit holds for added and removed lines
// separately, and the drawer's text names the number 30, so both must change together.
constexpr std::size_t drift_lines_shown = 30;
constexpr std::size_t reading_items_shown = 12;
const gfx::TextStyle button_text{12.5f, 600, 0};

// "a · b · c", then " … in še {}" when there are more.
std::string first_items(const checks::SnapshotItems& items) {
  // With 15 items, the first 12 are joined and " … in še 3" follows. With exactly 12, nothing is
  // appended.
  std::string out;
  std::size_t shown = 0;
  for (const std::string& item : items) {
    if (shown == reading_items_shown) break;
    // The counter's old value is tested, so the first item gets no separator.
    out.append(shown++ ? " · " : "").append(item);
  }
  if (items.size() > reading_items_shown) out += " … in še " + std::to_string(items.size() - reading_items_shown);
  return out;
}

void start_reading(SnapshotState& state, HWND window, const api::Client& client, std::string_view device_id) {
  // The closure owns copies of the client and the id, since the view passed in need not last as
  // long as the worker.
  const Status started = start_request(state.worker, window, [client, id = std::string(device_id)]() mutable {
    return snapshot_thread(std::move(client), std::move(id));
  });
  // A failed start leaves only the error text; an earlier reading stays in the state and is still
  // drawn.
  if (!started) state.error = started.error().message;
}

}  // namespace

// The script runs first, so when it fails no request for the notes is made. Findings and notes
// travel in one reply, which lets the drift be computed in one go from a reading and the notes
// fetched right after it.
SnapshotReply snapshot_thread(api::Client client, std::string device_id) {
  FindingsResult findings = run_tool_script(client, device_id, snapshot_script, snapshot_script_seconds);
  if (!findings) return std::move(findings).error();
  Result<std::string> path = api::id_path("/api/devices/{id}/notes", device_id);
  if (!path) return std::move(path).error();
  api::ApiResult notes = api::request(client, "GET", path.value());
  if (!notes) return std::move(notes).error();  // the reading is dropped with it
  // The order matters: the drawer unpacks this array by position, findings first and notes second.
  return std::array<nlohmann::json, 2>{findings_to_json(findings.value()), std::move(notes).value()};
}

// Both results are picked up only in draw_snapshot_tool, so the tool has to be drawn again after
// either of them finishes.
bool snapshot_busy(const SnapshotState& state) { return state.worker.busy() || state.note_save.busy(); }

float draw_snapshot_tool(kit::Ui& ui, SnapshotState& state, const api::Client& client, std::string_view device_id,
                         std::string_view device_name, float x, float y, float width) {
  const bool may_run = api::has_permission(client, "devices.script");
  poll_save_note(ui, state.note_save);
  if (std::optional<SnapshotReply> reply = state.worker.take()) {
    if (!reply->ok()) {
      // Only the error is set. The previous snapshot, baseline and drift remain and are drawn
      // below it.
      state.error = reply->error().message;
    } else {
      const auto& [findings, notes] = reply->value();
      log::write(log::Level::Info, "drift", apply_snapshot_reading(state, findings, notes, device_id));
    }
  }

  const kit::Palette& p = ui.palette;
  // Holds the value from before the button. The spinner and the hint ask the worker again, so a
  // reading started by this frame's click already shows as running.
  const bool busy = state.worker.busy();
  const HWND window = ui.renderer.window;
  // The head gets no button text, because this tool draws its own wider button at the right edge,
  // with a label that changes while a reading runs.
  const ToolHead head = draw_tool_head(ui, snapshot_tool_row, x, y, width, "", "", false);
  if (kit::styled_button(ui, "snap.take", {x + width - 150, y, 150, 32}, busy ? "Snemam …" : "Posnemi zdaj",
                         kit::ButtonStyle::Primary, button_text, may_run && !busy))
    start_reading(state, window, client, device_id);

  float top = head.content_top;
  if (!state.error.empty()) top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger, 200) + 10;
  if (state.worker.busy()) {
    kit::spinner(ui, x + 10, top + 10, 8, p.accent_text);
    top += paragraph(ui, "      Berem nastavitve na računalniku …", x, top, width, 12.5f, 400, p.text_muted, 200) + 10;
  }
  // Everything after this block needs a reading, so the function ends here without one. The hint
  // is left out while the first reading runs.
  if (!state.snapshot) {
    if (!state.worker.busy())
      top += paragraph(ui,
                       "Pritisnite »Posnemi zdaj«. Prvi posnetek shranite kot izhodišče (delujoče stanje); naslednji "
                       "pokaže, kaj se je od takrat spremenilo, ne glede na to, kdo je spremenil.",
                       x, top, width, 12.5f, 400, p.text_muted) + 10;
    return top - y;
  }

  // The reference stays valid to the end of the function: take_reading_as_baseline reads the
  // snapshot but does not replace it.
  const checks::SnapshotSections& reading = *state.snapshot;
  const std::string count = std::to_string(item_count(reading));
  // An empty drift has two meanings, so the baseline is tested first: without one nothing was
  // compared, with one nothing changed.
  if (!state.baseline)
    top += paragraph(ui, "Izhodišča še ni. Posnetih " + count + " vrednosti v " + std::to_string(reading.size()) +
                             " kategorijah.",
                     x, top, width, 12.5f, 400, p.text_muted, 200) + 10;
  else if (state.drift.empty())
    top += paragraph(ui, "Od izhodišča " + state.baseline_label + " ni sprememb (" + count + " vrednosti).", x, top,
                     width, 12.5f, 400, p.success, 200) + 10;
  else
    top += paragraph(ui, "Spremembe od izhodišča " + state.baseline_label + ":", x, top, width, 12.5f, 400,
                     p.warning, 200) + 10;

  // compute_drift skips the sections named here, so this line tells the user that the result above
  // does not cover them.
  if (state.baseline && !state.baseline->cut.empty()) {
    std::string names;
    for (const std::string& name : state.baseline->cut) names.append(names.empty() ? "" : ", ").append(name);
    top += paragraph(ui, "Izhodišče ne vsebuje: " + names + " (preveliko za opombo), zato se ne primerja.", x, top,
                     width, 12.5f, 400, p.text_muted) + 10;
  }

  for (const DriftEntry& entry : state.drift) {
    gfx::draw_text(ui.renderer, entry.section, {x, top, width, 18}, gfx::TextStyle{13, 600, 0}, p.text,
                   gfx::align_left);
    top += 22;
    // With 45 added and 10 removed items, 30 and 10 lines are drawn, and the line about the limit
    // follows once for the section.
    for (std::size_t i = 0; i < entry.added.size() && i < drift_lines_shown; ++i)
      top += paragraph(ui, "+ " + entry.added[i], x + 12, top, width - 12, 12, 400, p.success, 80) + 2;
    for (std::size_t i = 0; i < entry.removed.size() && i < drift_lines_shown; ++i)
      top += paragraph(ui, "\xE2\x88\x92 " + entry.removed[i], x + 12, top, width - 12, 12, 400, p.danger, 80) + 2;
    if (entry.added.size() > drift_lines_shown || entry.removed.size() > drift_lines_shown)
      top += paragraph(ui, "… (prikazanih največ 30)", x + 12, top, width, 12.5f, 400, p.text_muted) + 10;
    top += 8;
  }

  if (kit::styled_button(ui, "snap.save", {x, top, 240, 32}, "Shrani kot novo izhodišče", kit::ButtonStyle::Normal,
                         button_text, !state.note_save.busy())) {
    // One time text goes into both the note and the baseline label, so the two agree.
    const std::string now = format_local_time(unix_now());
    start_save_note(ui, state.note_save, window, client, device_id,
                    checks::write_snapshot(reading, device_name, now));
    // Does not wait for the note to be saved. The next reading looks up the baseline in the notes
    // again and replaces this one.
    take_reading_as_baseline(state, device_name, now);
  }
  top += 44;

  // Tested again after the save button, so the full list disappears in the same frame in which the
  // reading becomes the baseline.
  if (!state.baseline) {
    for (const auto& [name, items] : reading) {
      gfx::draw_text(ui.renderer, name + " (" + std::to_string(items.size()) + ")", {x, top, width, 18},
                     gfx::TextStyle{12.5f, 600, 0}, p.text, gfx::align_left);
      // The items start 20 units below the section name, so the step down is those 20, the
      // paragraph's height and a gap of 10.
      top += 20 + paragraph(ui, first_items(items), x + 12, top + 20, width - 12, 12, 400, p.text_muted, 400) + 10;
    }
  }
  return top - y;
}

}  // namespace vv::device_tools
